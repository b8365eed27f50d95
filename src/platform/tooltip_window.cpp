/*
 * Gives each widget a stable integer handle and maps handles back to widgets, so callers without
 * widget types can name windows, and answers palette, screen and client-area queries through those
 * handles. The tip is a frameless top-level widget that a TipWindow owns through its Impl. addTool
 * installs the Impl as an event filter on the tool widget: entering the tool starts a hover timer
 * whose timeout calls show(), which places and sizes the tip and starts a pop timer that hides it.
 * Leaving, pressing or hiding the tool stops both timers and hides the tip at once.
 */
#include "platform/tooltip_window.h"

#include "base/colour.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace kx {

// ---------------------------------------------------------------- handles

namespace {

// Shared by every caller: handles are handed out from `next` and are never reused, and each maps
// to a QPointer that turns null once its widget is deleted.
struct Handles {
    QHash<WindowHandle, QPointer<QWidget>> widgets;
    WindowHandle next = 0x10010;
};
Handles &handles()
{
    static Handles h;
    return h;
}
const char *const kHandleProperty = "kxWindowHandle";

// Turns the 0x00BBGGRR value used across this interface into a QColor; toBgr goes the other way.
QColor fromBgr(std::uint32_t bgr)
{
    const Rgb c = toRgb(bgr);
    return QColor(c.r, c.g, c.b);
}
std::uint32_t toBgr(const QColor &c) { return fromRgb(c.red(), c.green(), c.blue()); }

} // namespace

WindowHandle windowHandle(QWidget *w)
{
    if (!w)
        return 0;
    // The handle is stored on the widget itself, so asking twice for the same widget gives the
    // same number.
    const QVariant known = w->property(kHandleProperty);
    if (known.isValid())
        return known.toInt();
    Handles &h = handles();
    const WindowHandle handle = h.next;
    // Handles go up by 4 from the start value, so a given widget's number depends only on how many
    // widgets asked before it.
    h.next += 4;
    h.widgets.insert(handle, w);
    w->setProperty(kHandleProperty, handle);
    return handle;
}

// An unknown handle yields a null QPointer, and a deleted widget's QPointer reads as null, so both
// give nullptr.
QWidget *windowFromHandle(WindowHandle h) { return handles().widgets.value(h).data(); }

// Reads the application palette at call time, so the answer follows palette changes; any index
// without a case, such as 10, 11 or 25, gives 0.
std::uint32_t sysColor(int index)
{
    const QPalette p = QApplication::palette();
    QPalette::ColorGroup active = QPalette::Active;
    switch (index) {
    case 1: return toBgr(p.color(active, QPalette::Window));       // desktop
    case 2: case 27: return toBgr(p.color(active, QPalette::Highlight)); // active caption
    case 3: case 28: return toBgr(p.color(QPalette::Inactive, QPalette::Highlight));
    case 4: return toBgr(p.color(active, QPalette::Window));       // menu
    case 5: return toBgr(p.color(active, QPalette::Base));         // window
    case 6: return toBgr(p.color(active, QPalette::Shadow));       // window frame
    case 7: return toBgr(p.color(active, QPalette::WindowText));   // menu text
    case 8: return toBgr(p.color(active, QPalette::Text));         // window text
    case 9: return toBgr(p.color(active, QPalette::HighlightedText)); // caption text
    case 12: return toBgr(p.color(active, QPalette::Dark));        // application workspace
    case 13: return toBgr(p.color(active, QPalette::Highlight));
    case 14: return toBgr(p.color(active, QPalette::HighlightedText));
    case 15: return toBgr(p.color(active, QPalette::Button));      // button face
    case 16: return toBgr(p.color(active, QPalette::Dark));        // button shadow
    case 17: return toBgr(p.color(QPalette::Disabled, QPalette::Text)); // grey text
    case 18: return toBgr(p.color(active, QPalette::ButtonText));
    case 19: return toBgr(p.color(QPalette::Inactive, QPalette::WindowText));
    case 20: return toBgr(p.color(active, QPalette::Light));       // button highlight
    case 21: return toBgr(p.color(active, QPalette::Shadow));      // 3D dark shadow
    case 22: return toBgr(p.color(active, QPalette::Midlight));    // 3D light
    case 23: return toBgr(p.color(active, QPalette::ToolTipText)); // info text
    case 24: return toBgr(p.color(active, QPalette::ToolTipBase)); // info background
    case 26: return toBgr(p.color(active, QPalette::Link));        // hot-track
    default: return 0;
    }
}

int screenWidthPixels()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    // Without a primary screen the width falls back to 1024 and the dots per inch below fall back
    // to 96.
    return s ? s->geometry().width() : 1024;
}

int logPixelsY()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? qRound(s->logicalDotsPerInchY()) : 96;
}

bool clientRect(WindowHandle h, TipRect &rect)
{
    QWidget *w = windowFromHandle(h);
    if (!w)
        return false;
    // Client coordinates start at 0,0, so only the size comes from the widget; right and bottom
    // are the exclusive width and height.
    rect = {0, 0, w->width(), w->height()};
    return true;
}

// ---------------------------------------------------------------- the tip window

struct TipWindow::Impl : QWidget {
    TipWindow *owner = nullptr;
    int tipStyle = 0;
    int maxWidth = 0;
    QPointer<QWidget> tool;
    QRect toolRect;
    bool centred = false;
    QString text;
    QString title;
    int icon = TTI_NONE;
    QColor fore = Qt::black;
    QColor back = QColor(255, 255, 225);
    // Negative means the default: show() and eventFilter then derive the delays from the
    // double-click interval.
    int initial = -1, autopop = -1;
    // Zero while the default font is in use; otherwise the number setFont handed out.
    int fontNumber = 0;
    QTimer hoverTimer, popTimer;
    // Stored on every show() in global coordinates.
    QPoint anchor; // the point the balloon's stem touches

    static constexpr int kPad = 6;
    static constexpr int kStem = 12;
    static constexpr int kIcon = 16;

    // Not a child of its owner's window: the TipWindow alone deletes it.
    explicit Impl(int s) : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), tipStyle(s)
    {
        // Only the balloon shape needs the corners and the area around the stem left transparent;
        // the plain tip fills its whole rectangle.
        setAttribute(Qt::WA_TranslucentBackground, balloon());
        hoverTimer.setSingleShot(true);
        popTimer.setSingleShot(true);
        QObject::connect(&hoverTimer, &QTimer::timeout, this, [this] { show(); });
        QObject::connect(&popTimer, &QTimer::timeout, this, [this] { QWidget::hide(); });
    }
    bool balloon() const { return tipStyle & TTS_BALLOON; }
    // Lines are given ending in CR LF; only LF is kept so the CR does not show as a character when
    // the text is measured and drawn.
    QString shownText() const { return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

    QRect textRect() const
    {
        // With no maximum width the measuring box is 10000 pixels wide, so in practice the text
        // breaks only at its own line ends.
        const int width = maxWidth > 0 ? maxWidth : 10000;
        return fontMetrics().boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft, shownText());
    }
    QSize titleSize() const
    {
        if (title.isEmpty())
            return {0, 0};
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics m(bold);
        const int iconSpace = icon != TTI_NONE ? kIcon + 4 : 0;
        // The title row is as tall as the bold font or the icon, whichever is larger, plus 4
        // pixels of gap above the text.
        return {iconSpace + m.horizontalAdvance(title), std::max(m.height(), icon != TTI_NONE ? kIcon : 0) + 4};
    }
    QRect body() const // the rounded or plain rectangle, in window coordinates
    {
        const QRect t = textRect();
        const QSize ts = titleSize();
        const int w = std::max(t.width(), ts.width()) + 2 * kPad;
        const int h = t.height() + ts.height() + 2 * kPad;
        // In a balloon the body starts kStem pixels down, leaving the top strip of the window for
        // the stem.
        return QRect(0, balloon() ? kStem : 0, w, h);
    }
    QSize sizeHint() const override
    {
        const QRect b = body();
        // One extra pixel each way leaves room for the outline pen; b.bottom() is top + height -
        // 1, so a balloon body 100 wide and 40 high gives a 101 by 53 window.
        return {b.width() + 1, b.bottom() + 2};
    }

    void show()
    {
        // A tool whose handle named no widget, or whose widget is gone, shows nothing.
        if (!tool)
            return;
        // A centred tip hangs from the middle of the tool rectangle's bottom edge; otherwise it
        // sits 16 pixels below the mouse pointer.
        const QPoint below = centred ? tool->mapToGlobal(QPoint(toolRect.center().x(), toolRect.bottom()))
                                     : QCursor::pos() + QPoint(0, 16);
        anchor = below;
        resize(sizeHint());
        // The stem's tip lies 24 pixels in from the left, or halfway across on a narrow tip: at
        // width 30 it is 15. The window is moved left by that much so the tip touches the anchor.
        const int stemX = std::min(2 * kStem, width() / 2);
        move(balloon() ? below - QPoint(stemX, 0) : below - QPoint(centred ? width() / 2 : 0, 0));
        QWidget::show();
        raise();
        // Without a delay set, the tip stays up for ten double-click intervals.
        popTimer.start(autopop >= 0 ? autopop : 10 * QApplication::doubleClickInterval());
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter always passes the event on, so the tool still gets its own mouse and hide
        // events.
        if (watched == tool) {
            switch (event->type()) {
            case QEvent::Enter:
                hoverTimer.start(initial >= 0 ? initial : QApplication::doubleClickInterval());
                break;
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
            case QEvent::Hide:
                hoverTimer.stop();
                popTimer.stop();
                QWidget::hide();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, balloon());
        const QRect b = body();
        p.setPen(fore);
        p.setBrush(back);
        if (balloon()) {
            QPainterPath path;
            // Insetting by half a pixel keeps the antialiased one-pixel outline inside the widget.
            path.addRoundedRect(QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            const int stemX = std::min(2 * kStem, b.width() / 2);
            QPainterPath stem;
            // The triangle's base sits one pixel inside the body and its point at the window's top
            // edge; uniting it with the rounded body gives one outline with no line across the
            // stem's base.
            stem.moveTo(stemX - kStem / 2, b.top() + 1);
            stem.lineTo(stemX, 0);
            stem.lineTo(stemX + kStem / 2, b.top() + 1);
            stem.closeSubpath();
            p.drawPath(path.united(stem));
        } else {
            p.drawRect(b.adjusted(0, 0, -1, -1));
        }
        int y = b.top() + kPad;
        if (!title.isEmpty()) {
            int x = b.left() + kPad;
            if (icon != TTI_NONE) {
                // Any icon value other than none, info or warning draws the critical icon.
                const QStyle::StandardPixmap kind = icon == TTI_INFO      ? QStyle::SP_MessageBoxInformation
                                                    : icon == TTI_WARNING ? QStyle::SP_MessageBoxWarning
                                                                          : QStyle::SP_MessageBoxCritical;
                style()->standardIcon(kind).paint(&p, QRect(x, y, kIcon, kIcon));
                x += kIcon + 4;
            }
            QFont bold = font();
            bold.setBold(true);
            p.setFont(bold);
            p.drawText(QRect(x, y, b.width(), titleSize().height()), Qt::AlignLeft | Qt::AlignTop, title);
            p.setFont(font());
            y += titleSize().height();
        }
        const QRect t = textRect();
        p.drawText(QRect(b.left() + kPad, y, t.width() + 1, t.height()), Qt::TextWordWrap | Qt::AlignLeft,
                   shownText());
    }
};

std::unique_ptr<TipWindow> TipWindow::create(WindowHandle parent, int style)
{
    // The parent is only checked to exist; the tip does not become its child and its lifetime
    // follows the returned object alone.
    if (!windowFromHandle(parent))
        return nullptr;
    return std::unique_ptr<TipWindow>(new TipWindow(std::make_unique<Impl>(style)));
}

// The back pointer lets fromHandle get from the widget of a handle to its TipWindow.
TipWindow::TipWindow(std::unique_ptr<Impl> d) : d_(std::move(d)) { d_->owner = this; }

TipWindow *TipWindow::fromHandle(WindowHandle h)
{
    // The cast gives null for handles of other widgets, so only tip widgets map back to a
    // TipWindow.
    auto *impl = dynamic_cast<Impl *>(windowFromHandle(h));
    return impl ? impl->owner : nullptr;
}

WindowHandle TipWindow::tool() const { return windowHandle(d_->tool); }
TipRect TipWindow::toolRect() const
{
    const QRect r = d_->toolRect;
    // QRect keeps the right and bottom edges inclusive while TipRect keeps them exclusive; addTool
    // subtracts 1 and this adds it back, so {0, 0, 100, 20} comes back unchanged.
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}
bool TipWindow::shown() const { return d_->isVisible(); }

TipWindow::~TipWindow()
{
    // The tool may outlive the tip; the filter is removed so the tool does not keep a pointer to
    // the deleted widget.
    if (d_ && d_->tool)
        d_->tool->removeEventFilter(d_.get());
}

WindowHandle TipWindow::handle() const { return windowHandle(d_.get()); }
int TipWindow::style() const { return d_->tipStyle; }

void TipWindow::setMaxTipWidth(int pixels) { d_->maxWidth = pixels; }

void TipWindow::addTool(WindowHandle tool, const TipRect &rect, bool centred, const std::string &utf8Text)
{
    // A tip serves one tool at a time: adding another drops the filter from the previous one.
    if (d_->tool)
        d_->tool->removeEventFilter(d_.get());
    d_->tool = windowFromHandle(tool);
    d_->toolRect = QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    d_->centred = centred;
    d_->text = QString::fromStdString(utf8Text);
    if (d_->tool)
        d_->tool->installEventFilter(d_.get());
}

void TipWindow::setTitle(int icon, const std::string &utf8Title)
{
    d_->icon = icon;
    d_->title = QString::fromStdString(utf8Title);
}

void TipWindow::setColours(std::uint32_t fore, std::uint32_t back)
{
    d_->fore = fromBgr(fore);
    d_->back = fromBgr(back);
}

void TipWindow::setDelays(int initial, int autopop)
{
    d_->initial = initial;
    d_->autopop = autopop;
}

int TipWindow::setFont(const std::string &face, int pixelHeight, bool bold, bool italic)
{
    // The counter is shared by every TipWindow, so font numbers rise across all tips and are not
    // reused.
    static int fonts = 0;
    // A zero or negative height returns to the default font and reports 0 as the font number.
    if (pixelHeight <= 0) {
        d_->setFont(QFont());
        d_->fontNumber = 0;
        return 0;
    }
    QFont f(QString::fromStdString(face));
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    f.setItalic(italic);
    d_->setFont(f);
    d_->fontNumber = ++fonts;
    return d_->fontNumber;
}

void TipWindow::popUp() { d_->show(); }
void TipWindow::hide()
{
    // Stopping the hover timer too keeps a pending hover from showing the tip again right after it
    // was hidden.
    d_->hoverTimer.stop();
    d_->popTimer.stop();
    d_->QWidget::hide();
}

} // namespace kx
