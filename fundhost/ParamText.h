#pragma once
// A business method's parameter text, read with an XML parser: one root element whose
// attributes carry the values. Every failure is a ServiceError with the operator's message.

#include <QString>

#include <pugixml.hpp>

#include <optional>

namespace fundhost {

class ParamText {
public:
    explicit ParamText(const QString &text);

    // The attribute's text; names match without regard to case, but a name given twice is
    // refused so that no second value can override the first.
    std::optional<QString> text(const char *name) const;
    QString requiredText(const char *name) const;
    qint64 integer(const char *name) const;
    int accountSetId(const char *name) const;
    QString portfolioCode(const char *name) const;
    // A day number (whole days since 30 December 1899).
    qint64 dayNumber(const char *name) const;
    // Date text: yyyy-MM-dd, yyyyMMdd, yyyy/MM/dd, each optionally with a time of day.
    qint64 dateText(const char *name) const;

private:
    pugi::xml_document m_doc;
    pugi::xml_node m_root;
};

} // namespace fundhost
