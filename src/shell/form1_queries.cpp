// The main window's start-up work, recipe numbering with the type menu, the
// sort orders and the queries. Every walk is a set operation of the record
// store; the sheet shows only the row that ends current.
#include "shell/form1.h"

#include "base/failure.h"
#include "calc/numtext.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "store/presets.h"
#include "store/queries.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>

#include <exception>
#include <utility>

namespace kx {

namespace {

// A menu caption shows "&" as itself.
QString menuText(const QString &text)
{
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void hideQuickQuery(RecipeSheet &s)
{
    s.Lab_cha->setVisible(false);
    s.Text1_cha->setVisible(false);
}

} // namespace

// ---------------------------------------------------------------- start-up work

void Form1::chengxukaishi()
{
    if (kaishi_biaozhi != QStringLiteral("开始"))
        return;
    {
        Quiet quiet(*this);
        // Another program held the file when the window opened it; most
        // writes end in a moment, so the file is read once more now.
        if (std::exchange(heldAtOpen_, false)) {
            try {
                data1()->Refresh();
            } catch (const std::exception &) {
            }
        }
        try {
            Recordset &rs = data1()->recordset();
            rs.MoveLast();
            data1()->setCaption(QStringLiteral("    记录: %1/%2")
                                    .arg(QString::number(rs.AbsolutePosition()), QString::number(rs.RecordCount())));
        } catch (const std::exception &) {
        }
        try {
            xunzhaobianhaomax_and_chongzhichaxuncaidan();
        } catch (const std::exception &) {
        }
    }
    kaishi_biaozhi.clear();

    // The preset design ranges of 型号, in the order of their names.
    std::vector<PresetEntry> presets;
    try {
        presets = readPresetFolder(joinPath(programFolder(), kPresetFolder));
    } catch (const std::exception &) {
        return;
    }
    QMenu *parent = menu(QStringLiteral("shejijipei"));
    for (size_t k = 0; k < presets.size(); ++k) {
        try {
            const int index = static_cast<int>(k);
            const QString caption = QString::fromStdString(presetCaption(presets[k].name));
            QAction *item = menuItem(QStringLiteral("quzheng"), index);
            if (!item && parent) {
                item = addMenuItem(parent, QStringLiteral("quzheng"), index, caption);
                connect(item, &QAction::triggered, this, [this, index] { quzheng_Click(index); });
                item->setEnabled(bianji_moshi); // enabled in edit mode only
            }
            if (item) {
                item->setText(caption);
                item->setData(QString::fromStdString(presets[k].file)); // the file as listed
            }
            xinghao_mingcheng.push_back(QString::fromStdString(presets[k].name));
            xinghao_fanwei.push_back(QString::fromStdString(presets[k].signature));
        } catch (const std::exception &) {
        }
    }
}

// ---------------------------------------------------------------- numbering

Numbering Form1::numberingWalk(const std::array<std::string, 12> *match)
{
    // 1. The type items go.
    for (int i = 2; i < 2 + typeItems_; ++i)
        removeMenuItem(QStringLiteral("chakanmingcheng"), i);
    typeItems_ = 0;
    Quiet quiet(*this);
    // 2.-6. One read of the table: the largest number and the sorted type list.
    Numbering n;
    if (!data1()->isOpen())
        throw Failure(kErrNoCurrentRecord, "no records"); // nothing to walk
    std::exception_ptr failure;
    try {
        n = scanNumbering(*data1()->database(), match);
        bianhaomax = n.bianhaomax;
    } catch (const std::exception &) {
        bianhaomax = 0;
        failure = std::current_exception();
    }
    // 7. One item per type.
    if (QMenu *parent = menu(QStringLiteral("chamingcheng"))) {
        for (const std::string &type : n.types) {
            const int index = 2 + typeItems_;
            const QString caption = QString::fromStdString(type);
            QAction *item = addMenuItem(parent, QStringLiteral("chakanmingcheng"), index, menuText(caption));
            item->setData(caption);
            connect(item, &QAction::triggered, this, [this, index] { chakanmingcheng_Click(index); });
            ++typeItems_;
        }
    }
    // 8. The whole table in date order, on its last row.
    paixu_Click(kSortByDate);
    if (failure)
        std::rethrow_exception(failure);
    return n;
}

void Form1::xunzhaobianhaomax_and_chongzhichaxuncaidan()
{
    try {
        numberingWalk(nullptr);
    } catch (const std::exception &) {
        // The caller is never told.
    }
}

// ---------------------------------------------------------------- sort orders

void Form1::paixu_Click(int index)
{
    try {
        // 1. The quick-query pair goes.
        hideQuickQuery(*sheet_);
        // 2. The check mark.
        for (int i = 0; i <= 4; ++i) {
            if (QAction *a = menuItem(QStringLiteral("paixu"), i); a && !a->isSeparator()) {
                a->setCheckable(true);
                a->setChecked(false);
            }
        }
        QAction *item = menuItem(QStringLiteral("paixu"), index);
        const char *source = sortSource(index);
        if (!item || !source)
            throw Failure(kErrInvalidCall, "no sort order " + std::to_string(index));
        item->setChecked(true);
        // 3., 4. The new order, standing on its last row.
        Quiet quiet(*this);
        data1()->setRecordSource(QString::fromUtf8(source));
        data1()->Refresh();
        Recordset &rs = data1()->recordset();
        if (rs.RecordCount() > 0)
            rs.MoveLast();
    } catch (const std::exception &e) {
        dialogs().message(QStringLiteral("paixu_Click_出现错误!错误号:") + QString::number(errorNumberOf(e)));
    }
}

// ---------------------------------------------------------------- queries

namespace {

// The order a query ends in: the first checked sort item, else the date order.
int checkedOrder(const Form1 &f)
{
    for (int i = 0; i <= 4; ++i)
        if (QAction *a = f.menuItem(QStringLiteral("paixu"), i); a && a->isChecked() && sortSource(i))
            return i;
    return kSortByDate;
}

// Step 7 of every query on every way out: Timer1 on, the normal pointer.
auto queryEnd(QTimer *timer1, QWidget *window)
{
    return qScopeGuard([timer1, window] {
        timer1->start();
        window->unsetCursor();
    });
}

} // namespace

// The query columns of every row are written in one transaction; when that
// fails the filter is not applied and the failure goes to the caller, with
// the whole table in date order shown. The navigator keeps the text, so that
// the set read again later (a cancel) goes by this window's query, not by the
// text another copy's query wrote into the file since.
void Form1::runQuery(QueryKind kind, const QString &text)
{
    Busy busy(*this);
    pause(0.1, QStringLiteral("  正在查询,请稍侯..."));
    paixu_Click(kSortByDate);
    DataControl *d = data1();
    if (!d->isOpen() || !d->database())
        throw Failure(kErrNoCurrentRecord, "no records to query");
    const std::string written = text.toStdString();
    writeQueryColumns(*d->database(), kind, written);
    Quiet quiet(*this);
    d->setRecordSource(QString::fromStdString(filteredSource(kind, checkedOrder(*this))), written);
    d->Refresh();
    Recordset &rs = d->recordset();
    if (rs.RecordCount() > 0)
        rs.MoveLast();
}

void Form1::chakanbianhao_Click()
{
    if (!mayStart())
        return;
    const auto end = queryEnd(Timer1, this);
    try {
        hideQuickQuery(*sheet_);
        const std::optional<QString> answer = dialogs().input(QStringLiteral("\r\r请输入_配方编号:"), QString());
        const QString number = QString::fromStdString(trim(answer.value_or(QString()).toStdString()));
        if (number.isEmpty())
            return;
        runQuery(QueryKind::Number, number);
    } catch (const std::exception &) {
        dialogs().message(QStringLiteral("查询编号_出现错误!请检查..."));
    }
}

void Form1::chakanmingcheng_Click(int index)
{
    if (!mayStart() || index == 1)
        return;
    const auto end = queryEnd(Timer1, this);
    try {
        hideQuickQuery(*sheet_);
        if (index == 0) {
            dialogs().beep();
            sheet_->Lab_cha->setVisible(true);
            QWidget *box = sheet_->Text1_cha;
            box->setVisible(true);
            box->setFocus();
            return;
        }
        QAction *item = menuItem(QStringLiteral("chakanmingcheng"), index);
        if (!item)
            return;
        const QString type = item->data().isValid() ? item->data().toString() : item->text();
        if (type.isEmpty())
            return;
        runQuery(QueryKind::ListedType, type);
    } catch (const std::exception &) {
        dialogs().message(QStringLiteral("查询型号_出现错误!请检查..."));
    }
}

void Form1::Text1_cha_KeyPress(int keyAscii)
{
    if (keyAscii != 13 || !mayStart())
        return;
    const auto end = queryEnd(Timer1, this);
    try {
        hideQuickQuery(*sheet_);
        const QString text = sheet_->Text1_cha->text();
        if (!text.isEmpty())
            runQuery(QueryKind::CustomType, text);
    } catch (const std::exception &) {
        dialogs().message(QStringLiteral("查询型号_出现错误!请检查..."));
    }
}

} // namespace kx
