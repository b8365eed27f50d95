#pragma once
// What the record handlers of the main window share: the busy scope of the
// long database operations, the quiet scope of the walks and the pauses.
#include "shell/form1.h"
#include "store/queries.h"

#include <cstdint>

namespace kx {

class RecordWork {
public:
    // Timer1 off and the hourglass on for the scope; both are restored on
    // every way out, a failure included.
    class Busy {
    public:
        explicit Busy(Form1 &f);
        ~Busy();
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;

    private:
        Form1 &f_;
    };

    // While in scope the navigator moves without showing rows; at its end
    // the row that ends current is shown once.
    class Quiet {
    public:
        explicit Quiet(Form1 &f);
        ~Quiet();
        Quiet(const Quiet &) = delete;
        Quiet &operator=(const Quiet &) = delete;

    private:
        Form1 &f_;
    };

    // A pause of `seconds` that keeps timers and painting going, with the
    // user's input held back; `caption`, when given, is written into the
    // navigator's caption on every turn.
    static void pause(Form1 &f, double seconds, const QString &caption = {});

    // Whether a record command may start now: never inside a busy pause.
    static bool mayStart(const Form1 &f) { return f.busyDepth_ == 0; }

    static QTimer *timer1(Form1 &f) { return f.Timer1; }
};

// Property writes that leave an unchanged widget untouched.
void setEnabledIfChanged(QWidget *w, bool enabled);
void setVisibleIfChanged(QWidget *w, bool visible);

} // namespace kx
