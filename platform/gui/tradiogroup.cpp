/*
 * A group box of vertically stacked radio buttons in an exclusive QButtonGroup, with each button's
 * id equal to its index. Clicks and index changes are both reported through the clicked signal.
 */
#include "platform/gui/tradiogroup.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), m_layout(new QVBoxLayout(this)), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    m_layout->setContentsMargins(6, 0, 6, 0);
    m_layout->setSpacing(0);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT clicked(id); });
}

void TRadioGroup::SetItems(const QStringList& items)
{
    // Old buttons leave the group before they are deleted, and the ids of the new items restart
    // from 0.
    for (QRadioButton* b : m_buttons) {
        m_group->removeButton(b);
        delete b;
    }
    m_buttons.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        m_layout->addWidget(b);
        m_group->addButton(b, i);
        m_buttons.append(b);
    }
}

void TRadioGroup::SetItem(int index, const QString& text)
{
    if (index >= 0 && index < m_buttons.size())
        m_buttons[index]->setText(text);
}

QString TRadioGroup::Item(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index]->text() : QString();
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < m_buttons.size()) {
        m_buttons[index]->setChecked(true);
    } else if (QAbstractButton* b = m_group->checkedButton()) {
        // An exclusive group will not let its checked button be unchecked, so exclusivity is
        // lifted for that one step.
        m_group->setExclusive(false);
        b->setChecked(false);
        m_group->setExclusive(true);
        m_layout->setContentsMargins(6, 0, 6, 0);
        m_layout->setSpacing(0);
    }
    // Emitted even when nothing changed; with no button checked, the index is -1.
    Q_EMIT clicked(ItemIndex());
}
