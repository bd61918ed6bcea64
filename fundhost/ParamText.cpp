/*
 * Parses a parameter text once into m_doc and keeps its root element in m_root; the readers then
 * look attributes up on demand. All lookups go through text, requiredText adds the refusal of a
 * missing attribute, and the typed readers build on these, narrowing the value before they return
 * it. A value that cannot be converted ends in a ServiceError naming the attribute.
 */
#include "fundhost/ParamText.h"

#include "fundhost/Database.h"
#include "platform/data/Variant.h"

#include <QDate>
#include <QDateTime>

#include <limits>

namespace fundhost {

namespace {
constexpr qint64 kMaxDay = 2958465; // 31 December 9999
} // namespace

ParamText::ParamText(const QString &text)
{
    // load_buffer parses its own copy, so utf8 may go out of scope while m_doc lives on.
    const QByteArray utf8 = text.toUtf8();
    const pugi::xml_parse_result r = m_doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default,
                                                       pugi::encoding_utf8);
    if (!r)
        throw ServiceError(QStringLiteral("参数文本不是有效的XML（第 %1 个字节处：%2）")
                               .arg(r.offset + 1)
                               .arg(QString::fromUtf8(r.description())));
    int elements = 0;
    // The parser itself accepts several top-level elements, so they are counted here; an XML
    // declaration does not count.
    for (pugi::xml_node n = m_doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) {
            ++elements;
            m_root = n;
        }
    if (elements != 1)
        throw ServiceError(QStringLiteral("参数文本应当只有一个根元素"));
}

std::optional<QString> ParamText::text(const char *name) const
{
    std::optional<QString> found;
    // Walks on after a match because the parser does not reject repeated names: Day and DAY
    // together are refused. An attribute that is present but empty yields an empty string, not
    // nullopt.
    for (pugi::xml_attribute a = m_root.first_attribute(); a; a = a.next_attribute()) {
        if (QString::fromUtf8(a.name()).compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            throw ServiceError(QStringLiteral("参数错误：属性 %1 重复出现").arg(QLatin1String(name)));
        found = QString::fromUtf8(a.value());
    }
    return found;
}

QString ParamText::requiredText(const char *name) const
{
    const std::optional<QString> v = text(name);
    if (!v)
        throw ServiceError(QStringLiteral("参数错误：缺少属性 %1").arg(QLatin1String(name)));
    return *v;
}

qint64 ParamText::integer(const char *name) const
{
    const QString v = requiredText(name);
    bool ok = false;
    const qint64 i = v.trimmed().toLongLong(&ok);
    if (!ok)
        throw ServiceError(QStringLiteral("参数错误：属性 %1 的值“%2”不是整数").arg(QLatin1String(name), v));
    return i;
}

int ParamText::accountSetId(const char *name) const
{
    const qint64 i = integer(name);
    // Checked before the narrowing cast, which would turn 4294967297 into 1. Zero passes.
    if (i < 0 || i > std::numeric_limits<int>::max())
        throw ServiceError(QStringLiteral("参数错误：属性 %1 的账套编号 %2 无效").arg(QLatin1String(name)).arg(i));
    return int(i);
}

QString ParamText::portfolioCode(const char *name) const
{
    const QString v = requiredText(name).trimmed();
    if (v.isEmpty())
        throw ServiceError(QStringLiteral("参数错误：属性 %1 未给出组合编码").arg(QLatin1String(name)));
    return v;
}

qint64 ParamText::dayNumber(const char *name) const
{
    const qint64 d = integer(name);
    if (d < 1 || d > kMaxDay)
        throw ServiceError(QStringLiteral("参数错误：属性 %1 的日期 %2 无效").arg(QLatin1String(name)).arg(d));
    return d;
}

qint64 ParamText::dateText(const char *name) const
{
    const QString v = requiredText(name).trimmed();
    static const char *const formats[] = {
        "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss",
        "yyyy-MM-dd hh:mm", "yyyyMMdd", "yyyyMMdd hh:mm:ss", "yyyy/MM/dd", "yyyy/MM/dd hh:mm:ss",
        "yyyy-M-d", "yyyy/M/d", "yyyy-M-d h:mm:ss", "yyyy/M/d h:mm:ss",
    };
    // The first format that fits the whole text wins: 20240305 fails the dashed patterns and is
    // read by yyyyMMdd. A time of day must be valid to match but is then dropped, so 2024-03-05
    // 23:59:59 gives the same day as 2024-03-05.
    for (const char *f : formats) {
        const QString fmt = QLatin1String(f);
        if (fmt.contains(QLatin1Char('h'))) {
            const QDateTime dt = QDateTime::fromString(v, fmt);
            if (dt.isValid())
                return qint64(plat::toDayNumber(dt.date()));
        } else {
            const QDate d = QDate::fromString(v, fmt);
            if (d.isValid())
                return qint64(plat::toDayNumber(d));
        }
    }
    throw ServiceError(QStringLiteral("参数错误：属性 %1 的日期“%2”无法识别").arg(QLatin1String(name), v));
}

} // namespace fundhost
