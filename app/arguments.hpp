// The window's command line, which opens a picture framed as zimbor-convert would frame it:
//   zimbor [--fit | --fill | --resize PERCENT] [--pal-aspect] [--ignore-orientation]
//          [--x X] [--y Y] [--reset-settings] [PICTURE]
//   zimbor --help | --version
// The framing and Upright Photos the window remembers hold unless the options say otherwise;
// --reset-settings forgets everything the window remembers before it opens.
// Each option also takes its value after "=" (--resize=50); "--" ends the options.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "intake/framing.hpp"

namespace zimbor {

inline constexpr char kWindowUsage[] =
    "usage: zimbor [--fit | --fill | --resize PERCENT] [--pal-aspect] [--ignore-orientation]\n"
    "              [--x X] [--y Y] [--reset-settings] [PICTURE]\n"
    "       zimbor --help | --version\n";

struct WindowArguments {
    Framing framing;
    bool framingGiven = false;  // a scale or --pal-aspect was given
    bool upright = true;        // false with --ignore-orientation
    // The crop's top-left corner in the scaled picture, as zimbor-convert's --x and --y.
    std::optional<int> x;
    std::optional<int> y;
    QString picture;  // empty: none
    bool resetSettings = false;
    bool help = false;
    bool version = false;
};

// The arguments after the program's name. On a mistake, `error` says what is wrong in one line
// and `arguments` is to be ignored.
struct ParsedArguments {
    WindowArguments arguments;
    QString error;
};
ParsedArguments ParseWindowArguments(const QStringList& arguments);

}  // namespace zimbor
