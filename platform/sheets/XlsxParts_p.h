#pragma once
// The XML parts of an XLSX workbook, each parsed with expat as it is inflated, never held
// as a tree: the package's and the workbook's relationships, the workbook (its sheets and
// date system), the shared strings and a worksheet's rows.
//
// Names reach the handlers without their prefix: workbooks are written with and without
// prefixes. A document type declaration is refused, since a workbook part never has one and
// without it no entity can expand (the billion-laughs document). Faults inside a handler,
// the row sink's exceptions among them, stop the parser and are thrown once expat has
// returned, never through its frames.

#include "platform/sheets/SheetReader.h"

#include <QHash>
#include <QString>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace plat::sheets {

class XmlPart {
public:
    explicit XmlPart(const QString &partName);
    virtual ~XmlPart();
    XmlPart(const XmlPart &) = delete;
    XmlPart &operator=(const XmlPart &) = delete;

    // False once the part stopped the reading on its own (the sink said so); SheetError
    // for malformed XML or a fault a handler reported.
    bool feed(const char *data, qsizetype size, bool last = false);

protected:
    virtual void startElement(std::string_view name, const char **attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    virtual void characters(std::string_view) {}

    // The attribute of that local name, or nullptr.
    static const char *attribute(const char **attributes, std::string_view name);
    // Stops the parser with a fault; the handler returns normally after it.
    void fail(const QString &message, qint64 row = 0, int column = -1);
    // Stops the parser without a fault.
    void stop();
    const QString &partName() const { return m_part; }

private:
    struct Callbacks;
    void *m_parser;
    QString m_part;
    std::exception_ptr m_error;
    bool m_stopped = false;
};

// "_x000D_" and the like, as Excel writes characters XML cannot carry.
void unescapeOoxml(QString &text, qsizetype from);

struct Relationship {
    QString type, target;
};

class RelationshipsPart final : public XmlPart {
public:
    using XmlPart::XmlPart;
    QHash<QString, Relationship> byId;

private:
    void startElement(std::string_view name, const char **attributes) override;
    void endElement(std::string_view) override {}
};

class WorkbookPart final : public XmlPart {
public:
    using XmlPart::XmlPart;
    struct Sheet {
        QString name, relationship;
        bool hidden = false;
    };
    std::vector<Sheet> sheets;
    bool date1904 = false;

private:
    void startElement(std::string_view name, const char **attributes) override;
    void endElement(std::string_view) override {}
};

// Every string of the table in one block, each found by its end.
struct SharedStrings {
    QString text;
    std::vector<qsizetype> ends;
    QStringView at(std::size_t i) const
    {
        const qsizetype from = i == 0 ? 0 : ends[i - 1];
        return QStringView(text).mid(from, ends[i] - from);
    }
};

class SharedStringsPart final : public XmlPart {
public:
    SharedStringsPart(const QString &partName, SharedStrings &into, const SheetLimits &limits);

private:
    void startElement(std::string_view name, const char **attributes) override;
    void endElement(std::string_view name) override;
    void characters(std::string_view s) override;

    SharedStrings &m_into;
    const SheetLimits &m_limits;
    std::string m_utf8;
    int m_phonetic = 0; // inside <rPh>: reading aids, not the text
    bool m_inText = false, m_inItem = false;
};

class WorksheetPart final : public XmlPart {
public:
    WorksheetPart(const QString &partName, const SharedStrings &strings, const SheetLimits &limits,
                  const SheetRowSink &sink);

private:
    void startElement(std::string_view name, const char **attributes) override;
    void endElement(std::string_view name) override;
    void characters(std::string_view s) override;
    void endCell();
    void endRow();

    struct Pending {
        int column;
        SheetCell::Type type;
        qsizetype from, size; // in m_rowText, unless shared
        QStringView shared;
    };
    enum class Into { None, Value, Formula, Inline };

    const SharedStrings &m_strings;
    const SheetLimits &m_limits;
    const SheetRowSink &m_sink;
    qint64 m_maxRows;
    bool m_inData = false, m_inRow = false, m_inCell = false, m_inInline = false;
    int m_phonetic = 0;
    Into m_into = Into::None;
    qint64 m_row = 0;
    int m_column = -1;
    std::string m_cellType;
    std::string m_value, m_formula, m_inline;
    bool m_hasValue = false, m_hasFormula = false;
    QString m_rowText;
    std::vector<Pending> m_pending;
    std::vector<SheetCell> m_cells;
};

} // namespace plat::sheets
