/*
 * Parses the words of the defaults command and carries out one read, write or delete on a store
 * opened for that run. Words are first split into the domain and the rest, whose first word is the
 * verb. Bad command lines are thrown as Usage from wherever they are noticed and end in the one
 * catch block, which gives exit code 2. A missing key or a failed save returns 1 directly, without
 * the usage text.
 */
#include "settings/defaults_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <ostream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

#include "engine/number_text.h"
#include "settings/defaults_store.h"

namespace glimfen {

namespace {

// Thrown, not returned, so that helpers such as valueFor() and domainFor() can reject a word
// without passing an error back through their results.
struct Usage {
    std::string message;
};

// The whole text must be one 64-bit integer. from_chars stops at the first character it cannot
// use, so "12x" and "30.5" leave r.ptr short of the end and are refused. It also takes no leading
// space or plus sign, and reports a number that is too large through r.ec.
std::optional<std::int64_t> integerText(const std::string& t)
{
    std::int64_t v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
        return std::nullopt;
    return v;
}

std::optional<double> numberText(const std::string& t)
{
    return finiteNumberFromText(t, false);
}

std::optional<bool> booleanText(std::string t)
{
    // The cast to unsigned char is needed because tolower() is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (t == "true" || t == "yes" || t == "1")
        return true;
    if (t == "false" || t == "no" || t == "0")
        return false;
    return std::nullopt;
}

// Any JSON value, scalars included (the document reader takes only objects and arrays).
std::optional<QJsonValue> jsonText(const std::string& t)
{
    QJsonParseError e{};
    // The text is wrapped in brackets to make it a document: 5 is parsed as [5] and its one
    // element is returned. The size check refuses an empty text, which gives no elements, and
    // "1,2", which gives two.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString("[" + t + "]"), &e);
    if (e.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

// Turns the text of a write into the JSON value to store; an empty flag means that no type was
// given. With a flag, a text that does not fit throws Usage instead of falling back to another
// type.
QJsonValue valueFor(const std::string& flag, const std::string& text)
{
    if (flag == "-string")
        return QString::fromStdString(text);
    if (flag == "-int") {
        if (const auto i = integerText(text))
            return qint64(*i);
        throw Usage{"-int takes a whole number, not \"" + text + "\""};
    }
    if (flag == "-float") {
        if (const auto d = numberText(text))
            return *d;
        throw Usage{"-float takes a number, not \"" + text + "\""};
    }
    if (flag == "-bool") {
        if (const auto b = booleanText(text))
            return *b;
        throw Usage{"-bool takes true, false, yes, no, 1 or 0, not \"" + text + "\""};
    }
    if (flag == "-json") {
        if (const auto v = jsonText(text))
            return *v;
        throw Usage{"-json takes a JSON value, not \"" + text + "\""};
    }
    // No flag: a number when the whole text reads as one.
    if (const auto i = integerText(text))
        return qint64(*i);
    if (const auto d = numberText(text))
        return *d;
    return QString::fromStdString(text);
}

std::string valueText(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString().toStdString();
    case QJsonValue::Bool: return v.toBool() ? "true" : "false";
    case QJsonValue::Double:
        // Integers are printed from their integer form, since going through a double would change
        // values such as 9007199254740993 (2^53 + 1), which a double cannot hold.
        if (v.toVariant().typeId() == QMetaType::LongLong)
            return std::to_string(v.toInteger());
        return shortestText(v.toDouble());
    case QJsonValue::Object: return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).toStdString();
    case QJsonValue::Array: return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).toStdString();
    default: return "null";
    }
}

bool isTypeFlag(const std::string& w)
{
    return w == "-string" || w == "-float" || w == "-int" || w == "-bool" || w == "-json";
}

// Accepts both the short name and the saver's full domain name. Another name is an error, so a
// misspelt domain never falls back to the desktop settings.
DefaultsStore::Domain domainFor(const std::string& name)
{
    if (name == "desktop")
        return DefaultsStore::Domain::desktop;
    if (name == "saver" || name == DefaultsStore::saverDomainName)
        return DefaultsStore::Domain::saver;
    throw Usage{"--domain takes desktop or saver, not \"" + name + "\""};
}

const char* domainName(DefaultsStore::Domain d) { return d == DefaultsStore::Domain::saver ? "saver" : "desktop"; }

} // namespace

void defaultsUsage(std::ostream& out)
{
    out << "usage: glimfen-desktop defaults [--domain desktop|saver] read [KEY]\n"
           "       glimfen-desktop defaults [--domain desktop|saver] write KEY [TYPE] VALUE\n"
           "       glimfen-desktop defaults [--domain desktop|saver] delete KEY\n"
           "Reads and changes Glimfen Desktop's settings (the saver's with --domain saver).\n"
           "TYPE is one of -string, -float, -int, -bool, -json; without one, a value that\n"
           "reads as a number is stored as a number and anything else as text.\n"
           "Settings live in " << DefaultsStore::folder() << "/.\n";
}

int defaultsCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err)
{
    try {
        DefaultsStore::Domain domain = DefaultsStore::Domain::desktop;
        std::vector<std::string> rest;
        // The domain option may stand before, between or after the other words, and the last one
        // given wins. ++i skips its value so that it is not also taken as a verb or key.
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i] == "--domain" || words[i] == "-domain") {
                if (i + 1 >= words.size())
                    throw Usage{"--domain needs a value"};
                domain = domainFor(words[++i]);
            } else if (rest.empty() && (words[i] == "--help" || words[i] == "-h" || words[i] == "help")) {
                // Help words count only while no other word has been collected, so "read help"
                // still reads a key named help.
                defaultsUsage(out);
                return 0;
            } else {
                rest.push_back(words[i]);
            }
        }
        if (rest.empty())
            throw Usage{"read, write or delete?"};
        const std::string verb = rest[0];
        // This store is separate from shared() and has no write delay set, so a change is
        // attempted on disk before the setter returns.
        DefaultsStore store(DefaultsStore::folder() + "/" + DefaultsStore::fileName(domain));

        if (verb == "read") {
            if (rest.size() > 2)
                throw Usage{"read takes at most one key"};
            if (rest.size() == 1) {
                out << QJsonDocument(store.all()).toJson(QJsonDocument::Indented).toStdString();
                return 0;
            }
            // A key that holds JSON null is present: it prints null and returns 0, unlike a
            // missing key.
            const auto v = store.object(rest[1]);
            if (!v) {
                err << "glimfen-desktop defaults: no \"" << rest[1] << "\" in the " << domainName(domain)
                    << " settings\n";
                return 1;
            }
            out << valueText(*v) << "\n";
            return 0;
        }
        if (verb == "write") {
            std::string flag;
            std::string text;
            // With three words there is no type, so the last one must be the value. A lone type
            // flag means the value was left out, and a text starting with a minus is accepted only
            // when it reads as a number. To store another text that starts with a minus, -string
            // has to be given: write KEY -string -abc.
            if (rest.size() == 3) {
                text = rest[2];
                if (isTypeFlag(text))
                    throw Usage{"write " + rest[1] + " " + text + " needs a value"};
                if (!text.empty() && text[0] == '-' && !numberText(text))
                    throw Usage{"unknown type " + text + " (use -string, -float, -int, -bool or -json)"};
            } else if (rest.size() == 4 && isTypeFlag(rest[2])) {
                flag = rest[2];
                text = rest[3];
            } else if (rest.size() == 4) {
                throw Usage{"unknown type " + rest[2] + " (use -string, -float, -int, -bool or -json)"};
            } else {
                throw Usage{"write takes KEY [TYPE] VALUE"};
            }
            // valueFor() runs before setObject() is entered, so a value that does not fit its type
            // throws with the store unchanged. setObject() returns nothing, so flush() is called
            // for its result.
            store.setObject(rest[1], valueFor(flag, text));
            if (!store.flush()) {
                err << "glimfen-desktop defaults: could not save " << store.path() << "\n";
                return 1;
            }
            return 0;
        }
        if (verb == "delete") {
            if (rest.size() != 2)
                throw Usage{"delete takes one key"};
            // Checked first because remove() does not tell whether the key was there.
            if (!store.object(rest[1])) {
                err << "glimfen-desktop defaults: no \"" << rest[1] << "\" in the " << domainName(domain)
                    << " settings\n";
                return 1;
            }
            store.remove(rest[1]);
            if (!store.flush()) {
                err << "glimfen-desktop defaults: could not save " << store.path() << "\n";
                return 1;
            }
            return 0;
        }
        throw Usage{"unknown command \"" + verb + "\" (read, write or delete)"};
    } catch (const Usage& u) {
        err << "glimfen-desktop defaults: " << u.message << "\n";
        defaultsUsage(err);
        return 2;
    }
}

} // namespace glimfen
