/*
 * Holds the command line as constant data: a list of the usage forms and a table with one record
 * per option, its explanation in two languages. Nothing is parsed or executed here. The forms and
 * the records are separate lists, so a new option needs its record and also a place in each form
 * that accepts it.
 */
#pragma once
// fundhost-call's command line in one table, read by its usage text and by the generator of
// its manual pages, so that neither can leave an option out.

namespace fundhost::call {

// An aggregate filled by position: name, argument, Chinese, English. The pointers refer to string
// literals, which last as long as the program, so nothing is owned or freed.
struct Option {
    const char *name;     // "--db"
    // Test for nullptr before printing. The word is only a placeholder for the reader, and it
    // names one value even where more may follow, as with --import.
    const char *argument; // "FILE"; nullptr for a switch
    const char *zh;       // what it does, for the usage text and the Chinese manual
    const char *en;       // the same for the English manual
};

// One entry per way of calling, without the program's name. Square brackets mark what may be left
// out, a bar separates alternatives and three dots allow repetition.
inline constexpr const char *kSynopsis[] = {
    "[--db FILE | --ini FILE] [--user CODE] [--demo SIZE] METHOD PARAMETER-TEXT",
    "[--db FILE | --ini FILE] [--user CODE] --dict NAME | --date | --module-info",
    "[--db FILE | --ini FILE] --demo SIZE",
    "[--db FILE | --ini FILE] [--user CODE] --import FILE [FILE...] [--dry-run]",
    "[--db FILE | --ini FILE] [--user CODE] --new-books",
    "[--db FILE | --ini FILE] --check-journal",
    "--import-template FILE.xlsx",
    "--version | --help",
};

// Neighbouring literals are joined into one text, so the comma between the Chinese and the English
// text matters: without it both would run together in zh and en would be left null. Keep the two
// texts of a record in step when an option changes, since each carries the defaults and conditions
// by itself.
inline constexpr Option kOptions[] = {
    {"--db", "FILE", "SQLite 数据库文件（缺省按设置文件的 [Database] 节）",
     "the SQLite database file (default: as the settings file's [Database] section says)"},
    {"--ini", "FILE",
     "读取数据库设置的 ini 文件（缺省为主机自己的 fundhost.ini：在程序旁，安装后在 ~/.config/fundhost 中）",
     "the ini file whose [Database] section names the books (default: the host's own fundhost.ini, "
     "beside the program, or in ~/.config/fundhost when installed)"},
    {"--user", "CODE", "登录用户（缺省 admin）", "the logged-in user's code (default admin)"},
    {"--demo", "SIZE",
     "先新建数据库文件（或在没有账套的服务器数据库中）生成演示数据；SIZE 为组合 ZH109 的持仓数（0 为普通演示）",
     "first make demo books in a new database file (or a server database without account sets); "
     "SIZE is the number of holdings of portfolio ZH109 (0 for the plain demo)"},
    {"--dict", "NAME", "列出字典 NAME 的代码和名称", "list the codes and captions of dictionary NAME"},
    {"--date", nullptr, "显示数据库日期", "print the database date"},
    {"--module-info", nullptr, "显示模块信息（登录用户和模块；Account_List_User1 等方法的参数文本以它为基础）",
     "print the module information (the logged-in user and the module), on which the parameter "
     "texts of Account_List_User1 and Get_HrZtList1 are based"},
    {"--import", "FILE",
     "导入账套、投资组合、证券、收盘价和持仓（XLSX 工作簿或 CSV 文件；其后的文件一并导入：一并核对，一并写入，有问题则不写入）",
     "import account sets, portfolios, securities, closing prices and positions from XLSX workbooks "
     "or CSV files (the files after it too: checked together, written in one transaction, nothing "
     "written when any has a problem)"},
    {"--dry-run", nullptr, "与 --import 同用：只核对并列出将新增、修改、结清和未变的数据，不写入",
     "with --import: check and list what would be added, changed, closed out and left unchanged, "
     "writing nothing"},
    {"--import-template", "FILE.xlsx",
     "写出导入模板：每种数据一个工作表，含标题和一行示例（FILE.csv：每种数据一个 CSV 文件）",
     "write the import template: a sheet per kind with its titles and one example row (FILE.csv: "
     "one CSV file per kind)"},
    {"--new-books", nullptr,
     "在新的数据库文件（或没有账簿的服务器数据库）中新建空账簿：交易市场、投资类型和用户 CODE，再用 --import 导入",
     "make empty books in a new database file (or a server database without books): the markets, "
     "the investment types and user CODE, for --import to fill"},
    {"--check-journal", nullptr,
     "检查调出记录的处理历史（含结账）是否未被改动：逐条核对内容与哈希链；完好时显示 journal intact: N events，"
     "否则显示第一条内容或链接不符的事件，退出状态 1",
     "check that the journal's history (closings included) was not altered: every event's content "
     "and link in its hash chain; prints journal intact: N events, or the first event whose content "
     "or link does not match, with exit status 1"},
    {"--version", nullptr, "显示版本", "print the version"},
    {"--help", nullptr, "显示本帮助", "print the usage"},
};

} // namespace fundhost::call
