#pragma once
// Distinct codes kept in one block of characters and found by an open-addressing table: a
// custodian file names a million securities, and a QString and a hash node each would take
// several times the file's own bytes.

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace fundhost::importing {

class CodePool {
public:
    // The number of the code, a new one when the pool does not hold it yet.
    quint32 intern(QStringView code);
    std::optional<quint32> find(QStringView code) const;
    QStringView at(quint32 id) const;
    quint32 size() const { return quint32(m_ends.size()); }

private:
    void grow();
    qsizetype slotOf(QStringView code, size_t hash) const;

    QString m_chars;
    std::vector<qsizetype> m_ends;
    std::vector<quint32> m_slots; // id + 1, 0 for an empty slot
};

} // namespace fundhost::importing
