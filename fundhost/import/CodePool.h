#pragma once
// Distinct codes kept in one block of UTF-8 and found by an open-addressing table: a
// custodian file names a million securities, and a QString and a hash node each would take
// several times the file's own bytes.

#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fundhost::importing {

class CodePool {
public:
    // The number of the code, a new one when the pool does not hold it yet.
    quint32 intern(QStringView code);
    std::optional<quint32> find(QStringView code) const;
    QString at(quint32 id) const;
    quint32 size() const { return quint32(m_ends.size()); }

private:
    std::string_view bytes(quint32 id) const;
    std::string_view encode(QStringView code) const;
    std::size_t slotOf(std::string_view code, std::size_t hash) const;
    void grow();

    std::string m_bytes;
    std::vector<quint32> m_ends;
    std::vector<quint32> m_slots; // id + 1, 0 for an empty slot
    mutable std::string m_scratch;
};

} // namespace fundhost::importing
