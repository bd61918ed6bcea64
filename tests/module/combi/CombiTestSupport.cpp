/*
 * Sets up and clears away the surroundings of the portfolio window tests, and finds and operates
 * the chooser's nodes. The fixture fills the scripted service before installing it, so a window
 * created in a test body already finds its dictionaries and date. Nodes made by the fixture stay
 * in its list until teardown, while windows belong to the application object.
 */
#include "tests/module/combi/CombiTestSupport.h"

#include "platform/ui/Application.h"

#include <QDateTime>

#include <functional>

namespace combitest {

void CombiFixture::SetUp()
{
    service.dbDate = march25At18();
    service.info = QStringLiteral("<ModuleInfo UserCode=\"tester\" Module=\"duRedoz\"/>");
    // Codes and captions are two lists matched by position: code 1 goes with the first caption.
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
    // Windows go first, while the nodes and the service they were given still exist.
    plat::Application::instance()->destroyWindows();
    nodes.clear();
    // These are module-wide, so a node left here would reach the next test.
    duredoz::ChosenPortNode = nullptr;
    duredoz::TransferPortNode = nullptr;
    installation.reset();
}

duredoz::TqxPortNode *CombiFixture::portfolio(const QString &fundId, const QString &code)
{
    // The fixture's list keeps the node alive, so callers must not delete the returned pointer.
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

duredoz::TqxPortNode *findNode(const duredoz::TCombiChooseForm *f, const QString &code)
{
    // Depth first, parent before children, and the first match wins. A std::function lets the
    // lambda call itself.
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
        // A code the tree does not hold also clears the selection, because findNode then gives
        // nullptr.
        f->tvCombi->setSelectedNode(code.isEmpty() ? nullptr : findNode(f, code));
        f->btnBtnOk->click();
    };
}

QStringList messages(const testsupport::ModalAnswerer &answers)
{
    QStringList out;
    // Other windows the answerer saw, such as the chooser itself, are left out.
    for (const auto &s : answers.seen())
        if (s.className == u"QMessageBox")
            out.append(s.title + u'|' + s.text);
    return out;
}

} // namespace combitest
