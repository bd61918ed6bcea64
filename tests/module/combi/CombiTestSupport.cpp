#include "tests/module/combi/CombiTestSupport.h"

#include "platform/data/RowsetXml.h"
#include "platform/ui/Application.h"

#include <QDateTime>

#include <functional>

namespace combitest {

int ScriptedService::call(const QString &method, const QString &paramText, plat::Variant &result,
                          QString &errorText)
{
    calls.append({method, paramText});
    auto it = scripts.find(method);
    if (it == scripts.end() || it->isEmpty()) {
        errorText = QStringLiteral("no script for ") + method;
        return -1;
    }
    const Answer a = it->size() > 1 ? it->takeFirst() : it->first();
    if (a.status >= 0)
        result = plat::Variant(a.result);
    errorText = a.errorText;
    return a.status;
}

bool ScriptedService::dictionary(const QString &name, QStringList &codes, QStringList &captions)
{
    const auto it = dictionaries.constFind(name);
    if (it == dictionaries.constEnd())
        return false;
    codes = it->first;
    captions = it->second;
    return true;
}

QList<ScriptedService::Call> ScriptedService::callsOf(const QString &method) const
{
    QList<Call> out;
    for (const Call &c : calls)
        if (c.method == method)
            out.append(c);
    return out;
}

QStringList ScriptedService::methods() const
{
    QStringList out;
    for (const Call &c : calls)
        out.append(c.method);
    return out;
}

QString rowset(const QStringList &fields, const QList<QList<Cell>> &rows)
{
    QList<plat::FieldInfo> infos;
    for (const QString &f : fields) {
        plat::FieldInfo info;
        const QStringList parts = f.split(u':');
        info.name = parts[0];
        const QString type = parts.value(1);
        if (type == u"int") {
            info.type = plat::FieldType::Int32;
        } else if (type == u"numeric") {
            info.type = plat::FieldType::Numeric;
            info.precision = 19;
            info.scale = 4;
        } else if (type == u"date") {
            info.type = plat::FieldType::DateTime;
        } else {
            info.type = plat::FieldType::Text;
        }
        infos.append(info);
    }
    plat::RowsetXmlWriter w(infos);
    for (const QList<Cell> &row : rows) {
        QList<plat::Variant> values;
        for (const Cell &c : row)
            values.append(c ? *c : plat::Variant::null());
        w.addRow(values);
    }
    return QString::fromUtf8(w.finish());
}

double march25At18()
{
    return plat::toDayNumber(QDateTime(QDate(2008, 3, 25), QTime(18, 0)));
}

void CombiFixture::SetUp()
{
    service.dbDate = march25At18();
    service.dictionaries.insert(QStringLiteral("基金账套"),
                                {{QStringLiteral("1"), QStringLiteral("2")}, {QStringLiteral("稳健增长"), QStringLiteral("优选蓝筹")}});
    service.dictionaries.insert(QStringLiteral("用户账套"),
                                {{QStringLiteral("1"), QStringLiteral("5")}, {QStringLiteral("稳健增长"), QStringLiteral("集合理财")}});
    service.dictionaries.insert(QStringLiteral("交易市场"),
                                {{QStringLiteral("1"), QStringLiteral("2")}, {QStringLiteral("上海"), QStringLiteral("深圳")}});
    service.dictionaries.insert(QStringLiteral("投资类型"),
                                {{QStringLiteral("1"), QStringLiteral("2")}, {QStringLiteral("交易性"), QStringLiteral("可供出售")}});
    installation = std::make_unique<qxfa::ServiceInstallation>(&service);
}

void CombiFixture::TearDown()
{
    plat::Application::instance()->destroyWindows();
    nodes.clear();
    duredoz::CurrentPortfolio = nullptr;
    duredoz::ChosenPortNode = nullptr;
    duredoz::TransferPortNode = nullptr;
    installation.reset();
}

duredoz::TqxPortNode *CombiFixture::portfolio(const QString &fundId, const QString &code)
{
    auto node = std::make_shared<duredoz::TqxPortNode>();
    node->FNodeType = duredoz::TqxPortNode::PortfolioType;
    node->FParentCode = fundId;
    node->FCode = code;
    node->FNodeName = code;
    node->setText(code);
    nodes.append(node);
    return node.get();
}

duredoz::TCombiAdjustForm *CombiFixture::newAdjustForm()
{
    return new duredoz::TCombiAdjustForm(plat::Application::instance());
}

void clickLater(QAbstractButton *button)
{
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

duredoz::TqxPortNode *findNode(const duredoz::TCombiChooseForm *f, const QString &code)
{
    std::function<duredoz::TqxPortNode *(plat::TreeNode *)> search = [&](plat::TreeNode *n) -> duredoz::TqxPortNode * {
        auto *p = dynamic_cast<duredoz::TqxPortNode *>(n);
        if (p && p->FCode == code)
            return p;
        for (int i = 0; i < n->count(); ++i)
            if (duredoz::TqxPortNode *hit = search(n->item(i)))
                return hit;
        return nullptr;
    };
    for (int i = 0; i < f->tvCombi->topLevelCount(); ++i)
        if (duredoz::TqxPortNode *hit = search(f->tvCombi->topLevelNode(i)))
            return hit;
    return nullptr;
}

testsupport::ModalAnswerer::Step chooseAndOk(const QString &code)
{
    return [code](QWidget *w) {
        auto *f = qobject_cast<duredoz::TCombiChooseForm *>(w);
        ASSERT_NE(f, nullptr) << w->metaObject()->className();
        f->tvCombi->setSelectedNode(code.isEmpty() ? nullptr : findNode(f, code));
        clickLater(f->btnBtnOk);
    };
}

QStringList messages(const testsupport::ModalAnswerer &answers)
{
    QStringList out;
    for (const auto &s : answers.seen())
        if (s.className == u"QMessageBox")
            out.append(s.title + u'|' + s.text);
    return out;
}

} // namespace combitest
