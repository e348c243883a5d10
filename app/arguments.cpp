/*
 * Turns the window's command-line words into WindowArguments, or into a one-line error with the
 * arguments back at their defaults. ParseWindowArguments walks the words once. A word not starting
 * with '-', a lone "-", or any word after "--" becomes the picture; every other word is matched as
 * an option, whose value comes after '=' or from the next word. Each failed check throws a
 * Mistake, and the single catch at the end turns it into the error text.
 */
#include "app/arguments.hpp"

#include "intake/picture.hpp"

namespace zimbor {
namespace {

// Thrown inside the parser with the message for the user.
struct Mistake {
    QString message;
};

// Reads text as a decimal int and accepts it only from least to most inclusive; anything else
// throws. For example, "-3" for --x fails as below 0, and "12px" fails because toInt rejects the
// trailing letters.
int Number(const QString& name, const QString& text, int least, int most) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < least || value > most) {
        throw Mistake{QStringLiteral("%1: \"%2\" is not a whole number from %3 to %4")
                          .arg(name, text)
                          .arg(least)
                          .arg(most)};
    }
    return value;
}

}  // namespace

ParsedArguments ParseWindowArguments(const QStringList& arguments) {
    ParsedArguments parsed;
    WindowArguments& a = parsed.arguments;
    try {
        QString scale;  // the scale option given, to refuse a second one
        bool onlyPicture = false;
        // k is also advanced inside value() when an option takes its value from the next word, so
        // that word is never read again as an option or a picture.
        for (qsizetype k = 0; k < arguments.size(); ++k) {
            const QString& argument = arguments.at(k);
            // Once "--" is seen onlyPicture stays true, so even a second "--" or a "--fit" after
            // it is taken as the picture's name.
            if (onlyPicture || !argument.startsWith(QLatin1Char('-')) || argument == "-") {
                // A second picture is refused rather than replacing the first: "a.png b.png" fails
                // naming both.
                if (!a.picture.isEmpty()) {
                    throw Mistake{QStringLiteral("one picture at most: \"%1\" and \"%2\"")
                                      .arg(a.picture, argument)};
                }
                a.picture = argument;
                continue;
            }
            if (argument == "--") {
                onlyPicture = true;
                continue;
            }
            // --name=value or --name value.
            QString name = argument;
            std::optional<QString> inlineValue;
            // Only long options split at '=': "--resize=50" gives the name "--resize" and the
            // value "50", while "-h=1" stays whole and is refused as an unknown option.
            if (const qsizetype eq = argument.indexOf(QLatin1Char('='));
                argument.startsWith("--") && eq >= 0) {
                name = argument.left(eq);
                inlineValue = argument.mid(eq + 1);
            }
            const auto value = [&]() -> QString {
                if (inlineValue) return *inlineValue;
                // An option that needs a value and comes last has nothing to take; otherwise the
                // next word is taken whatever it looks like, so "--resize --fit" fails in Number
                // rather than choosing Fit.
                if (k + 1 >= arguments.size()) throw Mistake{name + " needs a value"};
                return arguments.at(++k);
            };
            const auto flag = [&] {
                // Flags refuse any "=", even an empty value: "--fit=" fails.
                if (inlineValue) throw Mistake{name + " takes no value"};
            };
            const auto scaleOption = [&] {
                // Any second scale option is refused, the same one repeated too: "--fit --fit"
                // fails just as "--fit --fill" does.
                if (!scale.isEmpty()) {
                    throw Mistake{QStringLiteral("%1 and %2: --fit, --fill and --resize are one "
                                                 "choice, give one of them at most")
                                      .arg(scale, name)};
                }
                scale = name;
            };
            if (name == "--fit" || name == "--fill" || name == "--resize" ||
                name == "--pal-aspect") {
                // Set before the option's own checks; if one of them throws, the catch discards
                // this along with everything else.
                a.framingGiven = true;
            }
            if (name == "--fit") {
                flag();
                scaleOption();
                a.framing.mode = ScaleMode::Fit;
            } else if (name == "--fill") {
                flag();
                scaleOption();
                a.framing.mode = ScaleMode::Fill;
            } else if (name == "--resize") {
                scaleOption();
                a.framing.mode = ScaleMode::Percent;
                a.framing.percent = Number(name, value(), kMinPercent, kMaxPercent);
            } else if (name == "--pal-aspect") {
                flag();
                a.framing.palAspect = true;
            } else if (name == "--ignore-orientation") {
                flag();
                a.upright = false;
            } else if (name == "--x") {
                a.x = Number(name, value(), 0, kMaxPictureSide);
            } else if (name == "--y") {
                a.y = Number(name, value(), 0, kMaxPictureSide);
            } else if (name == "--reset-settings") {
                flag();
                a.resetSettings = true;
            } else if (name == "-h" || name == "--help") {
                flag();
                a.help = true;
            } else if (name == "--version") {
                flag();
                a.version = true;
            } else {
                throw Mistake{QStringLiteral("unknown option %1").arg(name)};
            }
        }
    } catch (const Mistake& mistake) {
        // Values parsed before the mistake are thrown away, leaving only defaults beside the
        // message.
        parsed.arguments = WindowArguments{};
        parsed.error = mistake.message;
    }
    return parsed;
}

}  // namespace zimbor
