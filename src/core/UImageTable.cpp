#include "core/UImageTable.h"

#include <QPainter>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/IconTheme.h"

namespace UImageTable {

namespace {

using P = vcl::TThemePicture;

// Emblems over a kind's picture for its states.
constexpr const char* kInvalid = "emblem-error";
constexpr const char* kDisabled = "emblem-pause";
constexpr const char* kLocked = "emblem-locked";
constexpr const char* kPassed = "emblem-success";

// Pictures that no theme has: the project's own.
constexpr const char* kPointBlack = ":/images/point-black.svg";
constexpr const char* kPointBlue = ":/images/point-blue.svg";
constexpr const char* kPointGreen = ":/images/point-green.svg";
constexpr const char* kPointSilver = ":/images/point-silver.svg";
constexpr const char* kPointRed = ":/images/point-red.svg";
constexpr const char* kPointYellow = ":/images/point-yellow.svg";
// A statement running and one cancelled, in the look of the theme's success and
// error emblems, so the four states of a statement read at a glance.
constexpr const char* kStateRunning = ":/images/state-running.svg";
constexpr const char* kStateCancelled = ":/images/state-cancelled.svg";

// The bookmarks 0 to 9 (indices 29 to 38) show their number on the bookmark.
constexpr int kFirstBookmark = 29, kLastBookmark = 38;

// DM.ImageList16_Object. Indices that nothing names yet hold common commands.
const P kObjectPictures[] = {
    /*   0 folder               */ {"folder", "folder"},
    /*   1 open                 */ {"document-open", "document-open"},
    /*   2 table                */ {"table", "x-office-spreadsheet"},
    /*   3 index                */ {"database-index", "view-sort-ascending"},
    /*   4 trigger              */ {"flash", "system-run"},
    /*   5 function             */ {"code-function", "system-run"},
    /*   6 package              */ {"package-x-generic", "package-x-generic"},
    /*   7 package header       */ {"package-x-generic", "package-x-generic", "view-list-text"},
    /*   8 package body         */ {"package-x-generic", "package-x-generic", "code-block"},
    /*   9 recycle bin, trash   */ {"user-trash", "user-trash"},
    /*  10 settings, edit data  */ {"configure", "preferences-system"},
    /*  11 black point          */ {kPointBlack},
    /*  12 blue point           */ {kPointBlue},
    /*  13 green point          */ {kPointGreen},
    /*  14 silver point, const  */ {kPointSilver},
    /*  15 red point            */ {kPointRed},
    /*  16 yellow point, var    */ {kPointYellow},
    /*  17                      */ {"code-variable", "text-x-generic"},
    /*  18 heart                */ {"love", "starred"},
    /*  19 black flag           */ {"flag-black", "flag"},
    /*  20 blue flag            */ {"flag-blue", "flag"},
    /*  21 green flag, grant    */ {"flag-green", "flag"},
    /*  22 red flag             */ {"flag-red", "flag"},
    /*  23 yellow flag          */ {"flag-yellow", "flag"},
    /*  24                      */ {"bookmark-new", "bookmark-new"},
    /*  25 timer                */ {"chronometer", "alarm"},
    /*  26                      */ {"view-filter", "edit-find"},
    /*  27                      */ {"edit-undo", "edit-undo"},
    /*  28 failed page          */ {"dialog-error", "dialog-error"},
    /*  29 bookmark 0           */ {"bookmarks", "bookmark-new"},
    /*  30 bookmark 1           */ {"bookmarks", "bookmark-new"},
    /*  31 bookmark 2           */ {"bookmarks", "bookmark-new"},
    /*  32 bookmark 3           */ {"bookmarks", "bookmark-new"},
    /*  33 bookmark 4           */ {"bookmarks", "bookmark-new"},
    /*  34 bookmark 5           */ {"bookmarks", "bookmark-new"},
    /*  35 bookmark 6           */ {"bookmarks", "bookmark-new"},
    /*  36 bookmark 7           */ {"bookmarks", "bookmark-new"},
    /*  37 bookmark 8           */ {"bookmarks", "bookmark-new"},
    /*  38 bookmark 9           */ {"bookmarks", "bookmark-new"},
    /*  39                      */ {"edit-redo", "edit-redo"},
    /*  40                      */ {"edit-find-replace", "edit-find"},
    /*  41                      */ {"go-jump", "go-next"},
    /*  42 role                 */ {"user-group-properties", "system-users"},
    /*  43 cluster              */ {"object-group", "view-grid"},
    /*  44 constraint           */ {"primarykey_constraint", "changes-prevent"},
    /*  45                      */ {"view-catalog", "view-list"},
    /*  46 database link        */ {"network-server-database", "network-server"},
    /*  47 directory            */ {"folder-remote", "folder-remote"},
    /*  48                      */ {"mail-attachment", "mail-attachment"},
    /*  49 library              */ {"application-x-sharedlib", "application-x-executable"},
    /*  50 materialized view    */ {"table", "x-office-spreadsheet", "view-preview"},
    /*  51 procedure            */ {"code-block", "system-run"},
    /*  52 synonym              */ {"edit-link", "insert-link"},
    /*  53 tablespace           */ {"drive-harddisk", "drive-harddisk"},
    /*  54 type                 */ {"code-class", "text-x-generic"},
    /*  55 type body            */ {"code-class", "text-x-generic", "code-block"},
    /*  56 user                 */ {"user", "avatar-default"},
    /*  57 view                 */ {"view-preview", "view-reveal"},
    /*  58 sequence             */ {"format-list-ordered", "view-sort-ascending"},
    /*  59 procedure invalid    */ {"code-block", "system-run", kInvalid},
    /*  60 function invalid     */ {"code-function", "system-run", kInvalid},
    /*  61 package invalid      */ {"package-x-generic", "package-x-generic", kInvalid},
    /*  62 trigger invalid      */ {"flash", "system-run", kInvalid},
    /*  63 trigger off, invalid */ {"flash", "system-run", kInvalid, true},
    /*  64 trigger disabled     */ {"flash", "system-run", kDisabled, true},
    /*  65 package body invalid */ {"package-x-generic", "package-x-generic", kInvalid},
    /*  66 constraint disabled  */ {"primarykey_constraint", "changes-prevent", kDisabled, true},
    /*  67 type invalid         */ {"code-class", "text-x-generic", kInvalid},
    /*  68 type body invalid    */ {"code-class", "text-x-generic", kInvalid},
    /*  69 synonym invalid      */ {"edit-link", "insert-link", kInvalid},
    /*  70 view invalid         */ {"view-preview", "view-reveal", kInvalid},
    /*  71 user locked          */ {"user", "avatar-default", kLocked},
    /*  72 blue folder          */ {"folder-blue", "folder"},
    /*  73 green folder         */ {"folder-green", "folder"},
    /*  74 red folder           */ {"folder-red", "folder"},
    /*  75 file                 */ {"text-x-sql", "text-x-generic"},
    /*  76                      */ {"document-new", "document-new"},
    /*  77 loading              */ {"chronometer-pause", "alarm"},
    /*  78 recycle bin table    */ {"table", "x-office-spreadsheet", "user-trash"},
    /*  79 script page          */ {"text-x-script", "text-x-generic"},
    /*  80 temporary table      */ {"table", "x-office-spreadsheet", "chronometer"},
    /*  81 index-organized      */ {"table", "x-office-spreadsheet", "database-index"},
    /*  82 test folder passed   */ {"folder", "folder", kPassed},
    /*  83 test folder failed   */ {"folder", "folder", kInvalid},
    /*  84 test passed          */ {"text-x-script", "text-x-generic", kPassed},
    /*  85 test failed          */ {"text-x-script", "text-x-generic", kInvalid},
    /*  86 add, insert          */ {"list-add", "list-add"},
    /*  87 drop, delete         */ {"list-remove", "list-remove"},
    /*  88 save                 */ {"document-save", "document-save"},
    /*  89                      */ {"document-save-all", "document-save"},
    /*  90 previous SQL         */ {"go-up", "go-up"},
    /*  91 next SQL             */ {"go-down", "go-down"},
    /*  92 fetch next page      */ {"go-down-skip", "go-down"},
    /*  93 fetch all records    */ {"go-bottom", "go-bottom"},
    /*  94 post, done           */ {"emblem-success", "emblem-ok"},
    /*  95 cancel, failed, stop */ {"emblem-error", "process-stop"},
    /*  96 hide                 */ {"view-hidden", "view-reveal"},
    /*  97 sort                 */ {"view-sort", "view-sort-descending"},
    /*  98 refresh              */ {"view-refresh", "view-refresh"},
    /*  99 settings             */ {"settings-configure", "preferences-system"},
    /* 100 print                */ {"document-print", "document-print"},
    /* 101 clear                */ {"edit-clear", "edit-clear"},
    /* 102 links                */ {"link", "insert-link"},
    /* 103 chart                */ {"office-chart-bar", "x-office-spreadsheet"},
    /* 104 drop-down lists      */ {"view-list-text", "view-list"},
    /* 105 previous record      */ {"go-previous", "go-previous"},
    /* 106 next record          */ {"go-next", "go-next"},
    /* 107 export               */ {"document-export", "document-save-as"},
    /* 108 rename               */ {"edit-rename", "document-properties"},
    /* 109                      */ {"edit-select-all", "edit-select-all"},
    /* 110                      */ {"format-text-uppercase", "format-justify-left"},
    /* 111                      */ {"format-text-lowercase", "format-justify-left"},
    /* 112                      */ {"go-top", "go-top"},
    /* 113 start, running       */ {kStateRunning},
    /* 114 cancelled            */ {kStateCancelled},
    /* 115 code line            */ {kPointSilver},
    /* 116 execution line       */ {"arrow-right", "go-next"},
    /* 117 execution, break     */ {kPointRed, nullptr, "arrow-right"},
    /* 118 breakpoint           */ {kPointRed},
    /* 119 breakpoint at error  */ {kPointRed, nullptr, "emblem-warning"},
    /* 120 inactive breakpoint  */ {kPointRed, nullptr, nullptr, true},
    /* 121 bookmarks            */ {"bookmarks", "bookmark-new"},
    /* 122 delete bookmark      */ {"bookmark-remove", "bookmark-new"},
    /* 123 copy                 */ {"edit-copy", "edit-copy"},
    /* 124 cut                  */ {"edit-cut", "edit-cut"},
    /* 125 paste                */ {"edit-paste", "edit-paste"},
    /* 126 paste from host text */ {"edit-paste", "edit-paste", "code-context"},
    /* 127 view                 */ {"document-preview", "view-reveal"},
    /* 128 open                 */ {"document-edit", "document-open"},
    /* 129 view data            */ {"table", "x-office-spreadsheet", "document-preview"},
    /* 130 query data           */ {"table", "x-office-spreadsheet", "document-edit"},
    /* 131                      */ {"edit-find", "edit-find"},
    /* 132                      */ {"zoom-out", "zoom-out"},
    /* 133 compiling, rebuild   */ {"run-build", "system-run"},
    /* 134                      */ {"window-new", "window-new"},
    /* 135                      */ {"help-contents", "help-browser"},
    /* 136                      */ {"document-properties", "document-properties"},
    /* 137 preferences, menu    */ {"preferences-system", "preferences-system"},
    /* 138                      */ {"network-connect", "network-wired"},
    /* 139                      */ {"network-disconnect", "network-wired"},
    /* 140                      */ {"system-log-out", "system-log-out"},
    /* 141                      */ {"view-calendar-day", "x-office-calendar"},
    /* 142                      */ {"mail-send", "mail-send"},
    /* 143 query page, query    */ {"view-list-details", "view-list"},
    /* 144                      */ {"dialog-information", "dialog-information"},
    /* 145 copy object          */ {"edit-duplicate", "edit-copy"},
    /* 146 java source, class   */ {"application-x-java", "text-x-generic"},
    /* 147 java source invalid  */ {"application-x-java", "text-x-generic", kInvalid},
    /* 148 m. view invalid      */ {"table", "x-office-spreadsheet", kInvalid},
    /* 149 library invalid      */ {"application-x-sharedlib", "application-x-executable", kInvalid},
    /* 150 dbms_job             */ {"view-calendar-tasks", "x-office-calendar"},
    /* 151 chain                */ {"view-task-child", "view-list"},
    /* 152 job                  */ {"view-task", "system-run"},
    /* 153 job class            */ {"view-group", "view-grid"},
    /* 154 program              */ {"application-x-executable", "application-x-executable"},
    /* 155 schedule             */ {"view-calendar", "x-office-calendar"},
    /* 156 scheduler window     */ {"view-time-schedule", "x-office-calendar"},
    /* 157 windows group        */ {"view-time-schedule-baselined", "x-office-calendar"},
    /* 158 column               */ {"show_table_column", "view-list"},
    /* 159 create sync range    */ {"insert-link", "insert-link"},
    /* 160 remove sync range    */ {"remove-link", "edit-delete"},
    /* 161                      */ {"dialog-warning", "dialog-warning"},
    /* 162                      */ {"help-about", "help-about"},
    /* 163                      */ {"view-fullscreen", "view-fullscreen"},
    /* 164 partitioned table    */ {"table", "x-office-spreadsheet", "view-split-left-right"},
    /* 165 partitioned IOT      */ {"table", "x-office-spreadsheet", "view-split-top-bottom"},
    /* 166 table comment        */ {"table", "x-office-spreadsheet", "edit-comment"},
    /* 167 column comment       */ {"show_table_column", "view-list", "edit-comment"},
    /* 168                      */ {"object-locked", "changes-prevent"},
    /* 169                      */ {"object-unlocked", "changes-allow"},
    /* 170                      */ {"view-history", "document-open-recent"},
    /* 171                      */ {"edit-find-user", "edit-find"},
    /* 172                      */ {"document-encrypt", "changes-prevent"},
    /* 173 find usage           */ {"edit-find", "edit-find"},
    /* 174                      */ {"list-add-user", "list-add"},
    /* 175                      */ {"list-remove-user", "list-remove"},
    /* 176                      */ {"view-process-tree", "view-list"},
    /* 177                      */ {"utilities-terminal", "utilities-terminal"},
    /* 178                      */ {"edit-table-insert-row-above", "list-add"},
    /* 179                      */ {"edit-table-delete-row", "list-remove"},
    /* 180                      */ {"edit-table-insert-column-right", "list-add"},
    /* 181                      */ {"edit-table-delete-column", "list-remove"},
    /* 182                      */ {"view-file-columns", "view-list"},
    /* 183 explain plan         */ {"view-list-tree", "view-list"},
    /* 184 test                 */ {"debug-run", "system-run"},
    /* 185 analyze              */ {"view-statistics", "x-office-spreadsheet"},
    /* 186 drop                 */ {"edit-delete", "edit-delete"},
    /* 187 drop with purge      */ {"edit-delete-shred", "edit-delete"},
    /* 188 other                */ {"overflow-menu", "view-more"},
    /* 189                      */ {"document-import", "document-open"},
    /* 190                      */ {"archive-extract", "package-x-generic"},
    /* 191                      */ {"archive-insert", "package-x-generic"},
    /* 192                      */ {"x-office-document", "text-x-generic"},
    /* 193                      */ {"text-html", "text-x-generic"},
    /* 194                      */ {"text-csv", "text-x-generic"},
    /* 195                      */ {"application-pdf", "text-x-generic"},
    /* 196                      */ {"image-x-generic", "image-x-generic"},
    /* 197                      */ {"color-management", "preferences-desktop"},
    /* 198 comment              */ {"edit-comment", "format-justify-left"},
    /* 199 uncomment            */ {"edit-comment", "format-justify-left", kDisabled},
    /* 200 selection            */ {"edit-select", "edit-select-all"},
    /* 201                      */ {"format-text-code", "text-x-generic"},
    /* 202 change window to     */ {"window", "window-new"},
    /* 203 gutter               */ {"view-left-new", "view-list"},
    /* 204 copy row             */ {"edit-table-insert-row-below", "edit-copy"},
    /* 205 row as list          */ {"view-form", "view-list"},
    /* 206 user expired         */ {"user", "avatar-default", "chronometer"},
    /* 207                      */ {"view-pim-tasks", "x-office-calendar"},
    /* 208 record count, size   */ {"view-object-histogram-linear", "x-office-spreadsheet"},
    /* 209                      */ {"split", "view-paged"},
    /* 210 merge                */ {"merge", "view-paged"},
    /* 211 zoom                 */ {"zoom-in", "zoom-in"},
    /* 212 external table       */ {"table", "x-office-spreadsheet", "document-import"},
    /* 213                      */ {"view-calendar-timeline", "x-office-calendar"},
    /* 214 job disabled         */ {"view-task", "system-run", kDisabled, true},
    /* 215 find column          */ {"show_table_column", "view-list", "edit-find"},
    /* 216 format XML           */ {"text-xml", "text-x-generic", "format-text-code"},
    /* 217                      */ {"format-text-bold", "format-text-bold"},
    /* 218 not found            */ {"edit-find", "edit-find", "emblem-unavailable"},
    /* 219 auto refresh running */ {"view-refresh", "view-refresh", "media-playback-playing"},
};
static_assert(std::size(kObjectPictures) == kObjectImageCount);

// DM.ImageList24tbarMain, in the order of TToolbarImage.
const P kToolbarPictures[] = {
    /* tiNew                  */ {"document-new", "document-new"},
    /* tiOpen                 */ {"document-open", "document-open"},
    /* tiLogOn                */ {"network-connect", "network-wired"},
    /* tiLogOff               */ {"network-disconnect", "system-log-out"},
    /* tiSave                 */ {"document-save", "document-save"},
    /* tiPrint                */ {"document-print", "document-print"},
    /* tiExecute              */ {"media-playback-start", "media-playback-start"},
    /* tiBreak                */ {"process-stop", "process-stop"},
    /* tiCommit               */ {"dialog-ok-apply", "emblem-ok"},
    /* tiRollback             */ {"edit-undo", "edit-undo"},
    /* tiInvalidObjects       */ {"package-x-generic", "package-x-generic", kInvalid},
    /* tiSessions             */ {"system-users", "system-users"},
    /* tiFindDatabaseObjects  */ {"edit-find", "edit-find"},
    /* tiSelectionComment     */ {"edit-comment", "format-justify-left"},
    /* tiSelectionUnComment   */ {"edit-comment", "format-justify-left", kDisabled},
    /* tiMacroRecord          */ {"media-record", "media-record"},
    /* tiMacroRecording       */ {"media-record", "media-record", "media-playback-playing"},
    /* tiMacroRecordingBlink  */ {"media-record", "media-record", nullptr, true},
    /* tiMacroPlay            */ {"media-playback-start", "media-playback-start"},
    /* tiMacroPlayMany        */ {"media-repeat-all", "media-playlist-repeat"},
    /* tiExplainPlan          */ {"view-list-tree", "view-list"},
    /* tiGotoLine             */ {"go-jump", "go-next"},
    /* tiSaveAs               */ {"document-save-as", "document-save-as"},
    /* tiSaveAll              */ {"document-save-all", "document-save"},
    /* tiCloseWindow          */ {"document-close", "window-close"},
    /* tiCloseAllWindows      */ {"window-close", "window-close"},
    /* tiPageSetup            */ {"document-print-preview", "document-print-preview"},
    /* tiPrintSetup           */ {"configure", "printer"},
    /* tiClear                */ {"edit-clear", "edit-clear"},
    /* tiSelectAll            */ {"edit-select-all", "edit-select-all"},
    /* tiSelectionIndent      */ {"format-indent-more", "format-indent-more"},
    /* tiSelectionUnIndent    */ {"format-indent-less", "format-indent-less"},
    /* tiSelectionUppercase   */ {"format-text-uppercase", "format-justify-left"},
    /* tiSelectionLowercase   */ {"format-text-lowercase", "format-justify-left"},
    /* tiPreferences          */ {"configure", "preferences-system"},
    /* tiCodeAssistant        */ {"code-context", "text-x-generic"},
    /* tiPrintScreen          */ {"camera-photo", "image-x-generic"},
    /* tiFormatter            */ {"format-justify-fill", "format-justify-left"},
    /* tiExecuteNonStop       */ {"media-seek-forward", "media-playback-start"},
    /* tiExecuteCurrentSQL    */ {"media-skip-forward", "media-playback-start"},
    /* tiDBMSOutput           */ {"document-edit", "text-x-generic"},
    /* tiFormatterXML         */ {"text-xml", "text-x-generic"},
    /* tiNotification         */ {"preferences-desktop-notification", "dialog-information"},
    /* tiFormatterJSON        */ {"application-json", "text-x-generic"},
};
static_assert(std::size(kToolbarPictures) == kToolbarImageCount);

// DM.ImageList_12: small markers.
const P kMarkerPictures[] = {
    {"arrow-right", "go-next"}, {"arrow-down", "go-down"}, {"list-add", "list-add"},
    {"list-remove", "list-remove"}, {"emblem-success", "emblem-ok"}, {"emblem-error", "process-stop"},
    {"emblem-warning", "dialog-warning"}, {"emblem-information", "dialog-information"},
};
static_assert(std::size(kMarkerPictures) == kMarkerImageCount);

// DM.ImageList_Colors: samples of the sixteen basic colours, in the colour box's order.
const vcl::TColor kSampleColors[] = {
    vcl::clBlack, vcl::clMaroon, vcl::clGreen, vcl::clOlive, vcl::clNavy, vcl::clPurple,
    vcl::clTeal, vcl::clGray, vcl::clSilver, vcl::clRed, vcl::clLime, vcl::clYellow,
    vcl::clBlue, vcl::clFuchsia, vcl::clAqua, vcl::clWhite,
};
static_assert(std::size(kSampleColors) == kColorImageCount);

// DM_Pref.imglParams: the mark of the selected parameter.
const P kParamPictures[] = {{"arrow-right", "go-next"}};
static_assert(std::size(kParamPictures) == kParamImageCount);

// The connection list's mark of the current connection.
const P kConnMarkPictures[] = {{"user-online", "emblem-default"}};
static_assert(std::size(kConnMarkPictures) == kConnMarkImageCount);

template <std::size_t N>
QPixmap Picture(const P (&table)[N], int index, const QSize& size)
{
    if (index < 0 || index >= int(N)) return QPixmap();
    return vcl::ThemePicture(table[index], size);
}

} // namespace

QPixmap ObjectImage(int index, const QSize& size)
{
    QPixmap pix = Picture(kObjectPictures, index, size);
    if (index >= kFirstBookmark && index <= kLastBookmark && !pix.isNull()) {
        // The bookmark's number on its ribbon, so bookmarks in the gutter tell apart.
        QPainter p(&pix);
        QFont f = p.font();
        f.setPixelSize(qMax(7, size.height() * 5 / 8));
        f.setBold(true);
        p.setFont(f);
        const QRect corner(size.width() / 3, size.height() / 3, size.width() * 2 / 3, size.height() * 2 / 3);
        p.setPen(Qt::white);
        for (int dx : {-1, 1})
            for (int dy : {-1, 1})
                p.drawText(corner.translated(dx, dy), Qt::AlignCenter, QString::number(index - kFirstBookmark));
        p.setPen(QColor(0x1d, 0x6f, 0xa5));
        p.drawText(corner, Qt::AlignCenter, QString::number(index - kFirstBookmark));
    }
    return pix;
}

QPixmap ToolbarImage(int index, const QSize& size)
{
    return Picture(kToolbarPictures, index, size);
}

QPixmap MarkerImage(int index, const QSize& size)
{
    return Picture(kMarkerPictures, index, size);
}

QPixmap ColorImage(int index, const QSize& size)
{
    if (index < 0 || index >= kColorImageCount) return QPixmap();
    QPixmap pix(size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setPen(QColor(0x31, 0x36, 0x3b));
    p.setBrush(vcl::ColorToQColor(kSampleColors[index]));
    p.drawRect(QRect(QPoint(1, 1), size - QSize(3, 3)));
    return pix;
}

QPixmap ParamImage(int index, const QSize& size)
{
    return Picture(kParamPictures, index, size);
}

QPixmap ConnMarkImage(int index, const QSize& size)
{
    return Picture(kConnMarkPictures, index, size);
}

QString ProgramIconFile()
{
    return QStringLiteral(":/images/kestrin.svg");
}

} // namespace UImageTable
