#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace platform {

// One running instance per user and name: an flock on a lock file, held for the life of the
// object, plus a local socket by which a later instance asks this one to show its window. Both
// lie in the user's runtime folder ($XDG_RUNTIME_DIR), else in a folder of the user's own below
// the temporary folder, made with mode 700; a folder that is a link, someone else's or open to
// others is not used, so no other user can take the names first. The lock is taken before the
// socket listens, so a second instance that starts while the first is still starting finds the
// lock and ends quietly.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Lock { Owned, HeldByOther, Unavailable };
    // Why no lock can be made: the path concerned and what is wrong with it, so that the
    // program says it in its own words.
    enum class Fault { None, SystemError, NotAFolder, OtherOwner, OpenToOthers };
    struct TProblem {
        QString Path;
        Fault Kind = Fault::None;
        int Error = 0;  // errno of a SystemError
    };

    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Owned when this process now owns the name; Unavailable when no lock can be made here
    // (Problem() says why). Needs no application object, so it can run first thing in main().
    Lock Acquire();
    const TProblem& ProblemDetail() const { return m_problem; }
    // The same in the C library's words (the error output): "path: reason"; empty for none.
    QString Problem() const;
    // Starts listening for hand-over requests; needs the application object.
    bool Listen();
    // For the second instance: asks the owner to show its window; waits at most timeoutMs for
    // the acknowledgement. False when no owner answered (e.g. it is still starting).
    bool AskOwnerToShow(int timeoutMs = 2000);

    // Called on the owner's thread for every hand-over request.
    void SetShowHandler(std::function<void()> handler) { m_onShow = std::move(handler); }
    int HandOvers() const { return m_handOvers; }

    // Empty when no usable folder exists.
    QString LockPath() const;
    QString SocketPath() const;
    // The folder of both: the runtime folder, else the user's own; empty (problem says why)
    // when neither is usable.
    static QString InstanceFolder(TProblem* problem = nullptr);

private:
    void OnConnection();

    QString m_name;
    TProblem m_problem;
    int m_fd = -1;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_onShow;
    int m_handOvers = 0;
};

}  // namespace platform
