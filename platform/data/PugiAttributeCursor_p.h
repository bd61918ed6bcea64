#pragma once
// The rowset reader's walk over a row's attributes. Rows are most of a document and
// pugixml's accessors are calls the compiler cannot inline, so when the attribute record has
// the layout of pugixml 1.x the walk reads it directly. PLAT_PUGI_RAW_ATTRIBUTES says whether
// this build of pugixml can have that layout at all; rawLayoutMatches checks it against the
// API on a document's first row, so a mismatch falls back to the API, never misreads.
// Not part of the data layer's interface.

#include <pugixml.hpp>

#include <cstdint>

#if defined(PUGIXML_COMPACT) || defined(PUGIXML_WCHAR_MODE) || PUGIXML_VERSION < 150 || PUGIXML_VERSION >= 2000
#define PLAT_PUGI_RAW_ATTRIBUTES 0
#else
#define PLAT_PUGI_RAW_ATTRIBUTES 1
#endif

namespace plat::detail {

struct RawAttribute {
    uintptr_t header;
    char *name;
    char *value;
    RawAttribute *prevCyclic;
    RawAttribute *next;
};

class AttributeCursor {
public:
    AttributeCursor(pugi::xml_node n, bool raw) : m_raw(raw)
    {
        if (m_raw)
            m_rawAt = reinterpret_cast<RawAttribute *>(n.first_attribute().internal_object());
        else
            m_at = n.first_attribute();
    }
    explicit operator bool() const { return m_raw ? m_rawAt != nullptr : bool(m_at); }
    void next()
    {
        if (m_raw)
            m_rawAt = m_rawAt->next;
        else
            m_at = m_at.next_attribute();
    }
    const char *name() const { return m_raw ? m_rawAt->name : m_at.name(); }
    const char *value() const { return m_raw ? m_rawAt->value : m_at.value(); }

private:
    bool m_raw;
    RawAttribute *m_rawAt = nullptr;
    pugi::xml_attribute m_at;
};

// Whether the attribute records of `row` have the layout the raw walk reads.
inline bool rawLayoutMatches(pugi::xml_node row)
{
#if !PLAT_PUGI_RAW_ATTRIBUTES
    (void)row;
    return false;
#else
    if (!row.first_attribute())
        return false;
    const RawAttribute *raw = reinterpret_cast<const RawAttribute *>(row.first_attribute().internal_object());
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
        if (!raw || raw != reinterpret_cast<const RawAttribute *>(a.internal_object()) || raw->name != a.name()
            || raw->value != a.value())
            return false;
        raw = raw->next;
    }
    return raw == nullptr;
#endif
}

} // namespace plat::detail
