/*
 * Reaches the host through procedures looked up by name on each call, so no pointer or result is
 * kept between calls. A failed lookup is not an error at that point: dictionary filling returns 0,
 * the database date comes from the local clock, and CallHostProc leaves its outputs cleared.
 * BuildModuleParam is the strict one. It fetches the module text through CallHostProc, parses it
 * as XML, and throws when there is no root element to carry the fund number.
 */
#include "module/host/HostHelpers.h"

#include "hostlibs/qxcommon/qxCommon.h"
#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/qxFunctions.h"

#include <QDateTime>

#include <pugixml.hpp>

#include <cmath>
#include <string>

namespace duredoz {

namespace {

QString commonLibrary()
{
    return QString::fromUtf16(HostCommonLibrary);
}

// Opens the caption list's bracket, then the value list's; closes them in the same order,
// on every path.
class DictionaryBrackets {
public:
    DictionaryBrackets(plat::StringList &captions, plat::StringList &values)
        : m_captions(captions), m_values(values)
    {
        m_captions.beginUpdate();
        m_values.beginUpdate();
    }
    ~DictionaryBrackets()
    {
        m_captions.endUpdate();
        m_values.endUpdate();
    }
    // A copy would end both updates a second time when it was destroyed.
    DictionaryBrackets(const DictionaryBrackets &) = delete;
    DictionaryBrackets &operator=(const DictionaryBrackets &) = delete;

private:
    plat::StringList &m_captions;
    plat::StringList &m_values;
};

bool isAccountSetDictionary(const QString &name)
{
    return name == u"用户账套" || name == u"基金账套" || name == u"管理账套";
}

} // namespace

int FillDictionaryEx(const QString &DictName, plat::StringList &valueList,
                     plat::StringList &captionList, bool AddAll, plat::Variant CodePrefix)
{
    const auto fill = reinterpret_cast<qx::FillDictionaryToItemsProc>(
        qxfa::GetLibProcAddress(commonLibrary(), "FillDictionaryToItems"));
    if (!fill)
        return 0;

    // Made only once the procedure is known to exist, and it lives until the function returns, so
    // filling, prefixing and the extra entry all fall inside one update.
    const DictionaryBrackets brackets(captionList, valueList);
    const int n = fill(reinterpret_cast<const char16_t *>(DictName.utf16()), &valueList, &captionList);
    if (n > 0) {
        // A non-Boolean argument is replaced by a real Boolean here, so the test below needs no
        // third case. With the prefix on, value "12" and caption "A" give "12_A".
        if (CodePrefix.type() != plat::Variant::Type::Boolean)
            CodePrefix = plat::Variant(isAccountSetDictionary(DictName));
        if (CodePrefix.toBool()) {
            // The lists should hold n entries each; never read past what they hold.
            const int m = std::min({n, valueList.count(), captionList.count()});
            for (int i = 0; i < m; ++i)
                captionList.set(i, valueList.at(i) + u'_' + captionList.at(i));
        }
    }
    // Done after prefixing, so the added caption never becomes "0_<全部>". With n = 3 the lists grow
    // by one entry and 3 is still returned; with n = 1 nothing is added, as there is nothing to
    // choose between.
    if (AddAll && n > 1) {
        valueList.insert(0, QStringLiteral("0"));
        captionList.insert(0, QStringLiteral("<全部>"));
    }
    return n;
}

int FillDictionary(const QString &DictName, plat::StringList &valueList, plat::StringList &captionList)
{
    // Null leaves the prefix decision to the dictionary's name.
    return FillDictionaryEx(DictName, valueList, captionList, false, plat::Variant::null());
}

double GetDBDate()
{
    const auto dbDate = reinterpret_cast<qx::GetDatabaseDateProc>(
        qxfa::GetLibProcAddress(commonLibrary(), "GetDatabaseDate"));
    if (dbDate)
        return dbDate();
    return plat::toDayNumber(QDateTime::currentDateTime());
}

double GetWorkDate()
{
    int step = 0;
    ReadIniValue(IniFilename(), QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), step);
    // Day 45000.75 with a step of 1 gives 45001.75 and so 45001; with a step of -1 it gives 44999.
    return std::trunc(GetDBDate() + double(step));
}

bool CallHostProc(const QString &libFileName, const char *procName, const QString &input,
                  plat::Variant &info, QString &errorText)
{
    // Clearing first keeps a missing procedure from leaving an earlier call's result in the
    // caller's variables.
    errorText.clear();
    info = plat::Variant();
    const auto proc = reinterpret_cast<qx::CurrentModuleInfoProc>(qxfa::GetLibProcAddress(libFileName, procName));
    if (proc)
        proc(reinterpret_cast<const char16_t *>(input.utf16()), 0, &info, &errorText);
    return true;
}

namespace {

// pugixml may deliver the document in several pieces, so each write appends.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void *data, size_t size) override { text.append(static_cast<const char *>(data), size); }
};

} // namespace

QString BuildModuleParam(int fundId)
{
    plat::Variant info;
    QString errorText;
    // The return value tells nothing about success; a call that delivered nothing shows up below
    // as text without a root element.
    CallHostProc(commonLibrary(), "CurrentModuleInfo", QString(), info, errorText);

    const QByteArray utf8 = info.toString().toUtf8();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(utf8.constData(), std::size_t(utf8.size()), pugi::parse_default,
                        pugi::encoding_utf8);
    pugi::xml_node root = doc.document_element();
    // Both tests are needed before root is used: the parse must have succeeded and an element must
    // be there. Blank text gets its own message, other text the parser's reason and offset.
    if (!parsed || !root) {
        throw plat::DataError(
            utf8.trimmed().isEmpty()
                ? QStringLiteral("主机没有提供当前模块信息，无法生成业务参数。")
                : QStringLiteral("当前模块信息不是有效的XML文档（%1，位置 %2），无法生成业务参数。")
                      .arg(QString::fromUtf8(parsed.description()))
                      .arg(qlonglong(parsed.offset)));
    }
    // An existing attribute is overwritten in place, because appending regardless would give the
    // root two of the same name.
    pugi::xml_attribute fundAttr = root.attribute("FundID");
    if (!fundAttr)
        fundAttr = root.append_attribute("FundID");
    fundAttr.set_value(fundId);

    StringWriter out;
    // Raw format adds no indentation or line breaks, and the encoding must match the fromUtf8 that
    // follows.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromUtf8(out.text.data(), qsizetype(out.text.size()));
}

} // namespace duredoz
