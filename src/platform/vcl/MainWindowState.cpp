/*
 * The saved bytes are read once from front to back and checked against the names the caller
 * allows. Check reads the opening marker and version, then hands each section to the code for its
 * marker; Info calls itself for nested groups. The first fault found is kept in FError and becomes
 * the answer. From then on Byte, Int and Count give 0 and the loops over counted items stop, so a
 * method may go on after a failed read without acting on garbage. The sets of seen names cover the
 * whole state, not one section.
 */
#include "platform/vcl/MainWindowState.h"

#include <QDataStream>
#include <QSet>

namespace vcl {

namespace {

// The markers of the saved state's parts.
constexpr qint32 kVersionMarker = 0xff;
constexpr quint8 kDockAreasMarker = 0xfd;
constexpr quint8 kFloatingTabsMarker = 0xf9;
// Shares its value with kSequenceMarker; the two are told apart by where they stand, at a
// section's start or inside a dock group.
constexpr quint8 kToolBarsMarker = 0xfc;
constexpr quint8 kSequenceMarker = 0xfc;
constexpr quint8 kTabMarker = 0xfa;
constexpr quint8 kWidgetMarker = 0xfb;

constexpr int kDockAreas = 4;
constexpr int kMaxDepth = 16;

class TStateReader {
public:
    // The lists become sets, so a name given twice counts once in the limits taken from their
    // sizes.
    TStateReader(const QByteArray& state, const QStringList& docks, const QStringList& toolbars)
        : FStream(state), FDocks(docks.begin(), docks.end()), FToolbars(toolbars.begin(), toolbars.end())
    {
        // The format is pinned so that names and numbers are decoded alike whichever later Qt the
        // program runs on.
        FStream.setVersion(QDataStream::Qt_5_0);
    }

    QString Check(int version)
    {
        // A state too short for these numbers is reported as cut off: Int has already recorded
        // that, and Fail keeps the earlier reason.
        if (Int() != kVersionMarker) return Fail(QStringLiteral("it does not begin as a saved layout"));
        if (Int() != version) return Fail(QStringLiteral("it is a layout of another version"));
        // Reading goes on to the last byte, so stray bytes at the end are read as another section
        // and must pass as one.
        while (FError.isEmpty() && !FStream.atEnd()) {
            switch (Byte()) {
            case kDockAreasMarker: DockAreas(); break;
            case kFloatingTabsMarker:
                for (int i = 0; i < 4; ++i) Int();   // its window's rectangle, corner to corner
                Info(0);
                break;
            case kToolBarsMarker: ToolBars(); break;
            default: Fail(QStringLiteral("it holds a part of no known kind")); break;
            }
        }
        if (FError.isEmpty() && FStream.status() != QDataStream::Ok) Fail(QStringLiteral("it is cut off"));
        return FError;
    }

private:
    QString Fail(const QString& why)
    {
        if (FError.isEmpty()) FError = why;
        return FError;
    }
    // Turns a short read into an error. The stream's status stays bad after it, so one failed read
    // marks those that follow.
    bool Ok()
    {
        if (FStream.status() != QDataStream::Ok) Fail(QStringLiteral("it is cut off"));
        return FError.isEmpty();
    }
    quint8 Byte()
    {
        quint8 b = 0;
        FStream >> b;
        return Ok() ? b : 0;
    }
    qint32 Int()
    {
        qint32 i = 0;
        FStream >> i;
        return Ok() ? i : 0;
    }
    // A number from min to max, both included, used for counts and for area numbers alike; 0 on
    // failure, so that a loop up to it does not run.
    qint32 Count(int min, int max, const char* what)
    {
        const qint32 n = Int();
        if (Ok() && (n < min || n > max)) Fail(QStringLiteral("it counts %1 %2").arg(n).arg(QString::fromLatin1(what)));
        return FError.isEmpty() ? n : 0;
    }
    // Positions and sizes of docked parts: n numbers, none below -1 (unset).
    void Sizes(int n)
    {
        for (int i = 0; i < n && Ok(); ++i) {
            const qint32 v = Int();
            if (Ok() && v < -1) Fail(QStringLiteral("it gives a panel the size %1").arg(v));
        }
    }
    // A window's place on the screen: x, y, and a width and height not below 0.
    void Geometry()
    {
        Int();
        Int();
        for (int i = 0; i < 2 && Ok(); ++i) {
            const qint32 v = Int();
            if (Ok() && v < 0) Fail(QStringLiteral("it gives a window the size %1").arg(v));
        }
    }
    // A name of the window's own, named once.
    void Name(const QSet<QString>& known, QSet<QString>& seen, const char* what)
    {
        QString name;
        FStream >> name;
        if (!Ok()) return;
        if (!known.contains(name))
            Fail(QStringLiteral("it names the %1 \"%2\", which the program does not have").arg(QString::fromLatin1(what), name));
        else if (seen.contains(name))
            Fail(QStringLiteral("it names the %1 \"%2\" twice").arg(QString::fromLatin1(what), name));
        seen.insert(name);
    }

    void DockAreas()
    {
        const qint32 areas = Count(0, kDockAreas, "dock areas");
        QSet<qint32> seen;
        for (int a = 0; a < areas && Ok(); ++a) {
            const qint32 area = Count(0, kDockAreas - 1, "as a dock area");
            if (!Ok()) return;
            if (seen.contains(area)) {
                Fail(QStringLiteral("it holds a dock area twice"));
                return;
            }
            seen.insert(area);
            Sizes(2);   // the area's size
            Info(0);
        }
        Sizes(2);   // the central widget's size
        for (int c = 0; c < 4 && Ok(); ++c) {
            const qint32 corner = Int();
            if (Ok() && corner != Qt::LeftDockWidgetArea && corner != Qt::RightDockWidgetArea
                && corner != Qt::TopDockWidgetArea && corner != Qt::BottomDockWidgetArea)
                Fail(QStringLiteral("it gives a corner to no dock area"));
        }
    }

    // A sequence or tab group of docks and nested groups; never empty.
    void Info(int depth)
    {
        // Bounds the recursion: the outermost group has depth 0, depth 16 is still read and 17 is
        // refused.
        if (depth > kMaxDepth) {
            Fail(QStringLiteral("its docks nest too deep"));
            return;
        }
        const quint8 marker = Byte();
        if (!Ok()) return;
        if (marker != kSequenceMarker && marker != kTabMarker) {
            Fail(QStringLiteral("a group of docks is neither a row nor tabs"));
            return;
        }
        // A row has no front tab and keeps -1, which the range check below lets through; three
        // tabs allow -1 to 2.
        qint32 current = -1;
        if (marker == kTabMarker) current = Int();
        const quint8 orientation = Byte();
        if (Ok() && orientation != Qt::Horizontal && orientation != Qt::Vertical) {
            Fail(QStringLiteral("a group of docks has no direction"));
            return;
        }
        const qint32 items = Count(1, int(FDocks.size()), "docks in a group");
        if (Ok() && (current < -1 || current >= items)) {
            Fail(QStringLiteral("its tab in front is not among its tabs"));
            return;
        }
        for (int i = 0; i < items && Ok(); ++i) {
            const quint8 kind = Byte();
            if (!Ok()) return;
            if (kind == kWidgetMarker) {
                Name(FDocks, FSeenDocks, "panel");
                // Bits 1 and 2 are the ones allowed, so 4 is refused. Bit 2 decides how the next
                // four numbers are judged: as a screen place, where x and y may be negative, or as
                // docked sizes, where -1 is the least.
                const quint8 flags = Byte();
                if (Ok() && (flags & ~quint8(3))) Fail(QStringLiteral("a panel's state is unknown"));
                // Floating: its window's place; docked: its position, size and two limits.
                if (flags & 2) Geometry();
                else Sizes(4);
            } else if (kind == kSequenceMarker) {
                // The marker just read gives the item's kind; Info next reads the nested group's
                // own marker, which may say row or tabs.
                Sizes(4);
                Info(depth + 1);
            } else {
                Fail(QStringLiteral("a group of docks holds an item of no known kind"));
            }
        }
    }

    void ToolBars()
    {
        const qint32 lines = Count(0, int(FToolbars.size()), "toolbar lines");
        for (int l = 0; l < lines && Ok(); ++l) {
            // The area is range-checked and no more; unlike a dock area, it may come up on several
            // lines.
            Count(0, kDockAreas - 1, "as a toolbar area");
            const qint32 bars = Count(1, int(FToolbars.size()), "toolbars in a line");
            for (int b = 0; b < bars && Ok(); ++b) {
                Name(FToolbars, FSeenToolbars, "toolbar");
                const quint8 shown = Byte();
                if (Ok() && (shown & ~quint8(3))) Fail(QStringLiteral("a toolbar's state is unknown"));
                Sizes(2);   // position and preferred size
                quint32 geometry[2];
                FStream >> geometry[0] >> geometry[1];
                Ok();
            }
        }
    }

    QDataStream FStream;
    QSet<QString> FDocks, FToolbars, FSeenDocks, FSeenToolbars;
    QString FError;
};

} // namespace

QString CheckMainWindowState(const QByteArray& State, int Version, const QStringList& Docks, const QStringList& Toolbars)
{
    // A new reader for each check, so no seen name or error carries over.
    return TStateReader(State, Docks, Toolbars).Check(Version);
}

} // namespace vcl
