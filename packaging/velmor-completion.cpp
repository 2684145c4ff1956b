// Writes the bash completion of a program from its own help, so that the two never differ:
//   velmor-completion PROGRAM TEMPLATE OUTPUT
// "PROGRAM --help" gives the options before the command, the commands (indented lines under
// a line ending in ':') and named parts ("  kryteria: ..."); "PROGRAM COMMAND --help" gives
// the command's usage line or its option list. A second usage line of a command that begins
// "COMMAND --option value" is a variant with options of its own ("PROGRAM COMMAND --option
// value --help"). Value kinds follow the placeholders: PLIK/FILE/LINK/PORT a file (PLIK.pdf
// one ending in .pdf), KATALOG/DIR a folder, a|b|c a choice, anything else free text.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {

struct TOption
{
    QString name;
    QString kind; // "-" without a value
};

// The completions of one key: options, and the kind of the arguments ("" none).
struct TEntry
{
    QList<TOption> options;
    QString arguments;

    void addOption(const QString &name, const QString &kind)
    {
        for (TOption &o : options) {
            if (o.name != name)
                continue;
            if (o.kind == QLatin1String("-") || o.kind == QLatin1String("text"))
                o.kind = kind;
            else if (o.kind.startsWith(QLatin1String("choice:")) && kind.startsWith(QLatin1String("choice:")))
                for (const QString &c : kind.mid(7).split(QLatin1Char(',')))
                    if (!o.kind.mid(7).split(QLatin1Char(',')).contains(c))
                        o.kind += QLatin1Char(',') + c;
            return;
        }
        options.append({name, kind});
    }
    void addArgument(const QString &kind)
    {
        // A file wherever either may stand; a folder before free text.
        if (arguments.isEmpty() || arguments == QLatin1String("text") ||
            (arguments == QLatin1String("dir") && kind.startsWith(QLatin1String("file"))))
            arguments = kind;
    }
};

QString Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "velmor-completion: %s %s failed\n", qPrintable(program), qPrintable(args.join(' ')));
        std::exit(1);
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool IsUpperPlaceholder(const QString &word)
{
    return !word.isEmpty() && (word.front().isUpper() || word.startsWith(QLatin1Char('/')));
}

// The kind of a value or argument written as the placeholder.
QString KindOf(const QString &placeholder)
{
    QString p = placeholder;
    if (p.startsWith(QLatin1Char('<')) && p.endsWith(QLatin1Char('>')))
        p = p.mid(1, p.size() - 2);
    // a|b|numbers:A-B: the literal beginnings of the alternatives.
    QStringList choices;
    for (const QString &alt : p.split(QLatin1Char('|'))) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^([a-z0-9][a-z0-9-]*:?)")).match(alt);
        if (!m.hasMatch() || (m.captured(1).size() < alt.size() && !m.captured(1).endsWith(QLatin1Char(':')))) {
            choices.clear();
            break;
        }
        choices << m.captured(1);
    }
    if (!choices.isEmpty())
        return QStringLiteral("choice:") + choices.join(QLatin1Char(','));
    const QRegularExpressionMatch ext = QRegularExpression(QStringLiteral("^(PLIK|FILE)\\.([a-z0-9]+)$")).match(p);
    if (ext.hasMatch())
        return QStringLiteral("file:") + ext.captured(2);
    if (p.contains(QLatin1String("PLIK")) || p.contains(QLatin1String("FILE")) || p == QLatin1String("PORT") ||
        p == QLatin1String("LINK") || p.startsWith(QLatin1Char('/')) || p.contains(QLatin1String("path")))
        return QStringLiteral("file");
    if (p.contains(QLatin1String("KATALOG")) || p.endsWith(QLatin1String("DIR")) || p.contains(QLatin1String("FOLDER")))
        return QStringLiteral("dir");
    return QStringLiteral("text");
}

// Words of a usage text, "<...>" kept whole.
QStringList Words(const QString &text)
{
    QStringList words;
    static const QRegularExpression word(QStringLiteral("<[^>]*>|\\S+"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        words << it.next().captured(0);
    return words;
}

// A usage word without the brackets around it and a trailing "...".
struct TWord
{
    QString text;
    bool opens = false;  // began a bracket: not the value of the option before it
    bool closes = false; // ended one: an option here takes no value after it
};

TWord Stripped(QString word)
{
    TWord w;
    w.opens = word.startsWith(QLatin1Char('[')) || word.startsWith(QLatin1Char('('));
    while (word.startsWith(QLatin1Char('[')) || word.startsWith(QLatin1Char('(')))
        word.remove(0, 1);
    for (;;) {
        if (word.endsWith(QLatin1String("..."))) {
            word.chop(3);
        } else if (word.endsWith(QLatin1Char(']')) || word.endsWith(QLatin1Char(')'))) {
            word.chop(1);
            w.closes = true;
        } else {
            break;
        }
    }
    w.text = word;
    return w;
}

void ParseUsage(const QString &text, const QString &command, const QMap<QString, QString> &parts, TEntry &entry);

// One word that is no option's value: "--flag", "--yes|--no", "URZĄDZENIE|--all", a named
// part, an argument placeholder. Returns the option whose value may follow.
QString ParseWord(const TWord &word, const QString &command, const QMap<QString, QString> &parts, TEntry &entry)
{
    const QStringList alternatives = word.text.split(QLatin1Char('|'));
    QString valueOf;
    for (const QString &alt : alternatives) {
        if (alt.startsWith(QLatin1String("--"))) {
            entry.addOption(alt, QStringLiteral("-"));
            if (alternatives.size() == 1 && !word.closes)
                valueOf = alt;
        } else if (parts.contains(alt) && alt != command) {
            ParseUsage(parts.value(alt), command, parts, entry);
        } else if (IsUpperPlaceholder(alt)) {
            entry.addArgument(KindOf(alt));
        }
    }
    return valueOf;
}

// Reads a usage text ("report FMDIR [--numbers A-B | ...] [--summary]") into the entry.
// A word right after an option, in the same brackets, is its value.
void ParseUsage(const QString &text, const QString &command, const QMap<QString, QString> &parts, TEntry &entry)
{
    QString valueOf; // the option whose value may follow
    for (const QString &raw : Words(text)) {
        const TWord word = Stripped(raw);
        if (word.text.isEmpty() || word.text == QLatin1String("|") || word.opens)
            valueOf.clear();
        if (word.text.isEmpty() || word.text == QLatin1String("|"))
            continue;
        if (!valueOf.isEmpty() && !word.text.startsWith(QLatin1Char('-'))) {
            entry.addOption(valueOf, KindOf(word.text));
            valueOf.clear();
        } else {
            valueOf = ParseWord(word, command, parts, entry);
        }
    }
}

// Reads the option list QCommandLineParser prints ("  --data <DIR>   Device folder.").
bool ParseOptionList(const QString &help, TEntry &entry)
{
    static const QRegularExpression line(QStringLiteral("^  (?:-\\w, )?(--[a-z0-9][a-z0-9-]*)(?: (<[^>]+>))?"),
                                         QRegularExpression::MultilineOption);
    bool any = false;
    for (auto it = line.globalMatch(help); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        entry.addOption(m.captured(1), m.captured(2).isEmpty() ? QStringLiteral("-") : KindOf(m.captured(2)));
        any = true;
    }
    return any;
}

struct TTable
{
    TEntry global;
    QStringList commands;
    QMap<QString, TEntry> entries; // by command or variant

    QString text() const
    {
        QStringList rows;
        for (const TOption &o : global.options)
            rows << QStringLiteral(".\t%1\t%2").arg(o.name, o.kind);
        for (const QString &c : commands)
            rows << QStringLiteral("+\t%1\t-").arg(c);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            for (const TOption &o : it->options)
                rows << QStringLiteral("%1\t%2\t%3").arg(it.key(), o.name, o.kind);
            if (!it->arguments.isEmpty())
                rows << QStringLiteral("%1\t@\t%2").arg(it.key(), it->arguments);
        }
        return rows.join(QLatin1Char('\n')).remove(QLatin1Char('\''));
    }
};

// "PROGRAM --help": the options before the command into the table; the named parts and
// each command's usage line.
void ReadProgramHelp(const QString &program, TTable &table, QMap<QString, QString> &parts,
                     QList<QPair<QString, QString>> &usages)
{
    static const QRegularExpression part(QStringLiteral("^  ([a-z]+): (.*)$"));
    static const QRegularExpression command(QStringLiteral("^  ([a-z][a-z0-9-]*)(?: (.*))?$"));
    const QString name = QFileInfo(program).fileName();
    bool inList = false;
    for (const QString &line : Run(program, {QStringLiteral("--help")}).split(QLatin1Char('\n'))) {
        if (!inList) {
            inList = line.endsWith(QLatin1Char(':'));
            if (!inList)
                ParseUsage(line, name, {}, table.global);
        } else if (const auto m = part.match(line); m.hasMatch()) {
            parts.insert(m.captured(1), m.captured(2));
        } else if (const auto c = command.match(line); c.hasMatch()) {
            usages.append({c.captured(1), c.captured(2)});
        }
    }
    table.global.addOption(QStringLiteral("--help"), QStringLiteral("-"));
}

// One usage line of a command, and what "PROGRAM COMMAND --help" adds to it.
void ReadCommand(const QString &program, const QString &command, const QString &usage,
                 const QMap<QString, QString> &parts, TTable &table)
{
    QStringList key{command};
    QStringList words = Words(usage);
    // "make-data --device taxi ..." where "make-data" was listed before: a variant, which the
    // base command's option chooses.
    if (table.commands.contains(command) && words.size() >= 2 && words[0].startsWith(QLatin1String("--")) &&
        QRegularExpression(QStringLiteral("^[a-z0-9]+$")).match(words[1]).hasMatch()) {
        key << words[0] << words[1];
        table.entries[command].addOption(words[0], QStringLiteral("choice:") + words[1]);
        words.remove(0, 2);
    }
    if (!table.commands.contains(command))
        table.commands << command;
    TEntry &entry = table.entries[key.join(QLatin1Char(' '))];
    ParseUsage(words.join(QLatin1Char(' ')), command, parts, entry);
    const QString help = Run(program, key + QStringList{QStringLiteral("--help")});
    if (!ParseOptionList(help, entry)) {
        for (QString line : help.split(QLatin1Char('\n'))) {
            // "Użycie: velmor-cli report ...", "  kryteria: ..."
            line.remove(QRegularExpression(QStringLiteral("^\\S+: \\S+ ")));
            ParseUsage(line, command, parts, entry);
        }
    }
    entry.addOption(QStringLiteral("--help"), QStringLiteral("-"));
}

TTable ReadHelp(const QString &program)
{
    TTable table;
    QMap<QString, QString> parts;
    QList<QPair<QString, QString>> usages;
    ReadProgramHelp(program, table, parts, usages);
    for (const auto &[command, usage] : usages)
        ReadCommand(program, command, usage, parts, table);
    return table;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fputs("usage: velmor-completion PROGRAM TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    const QString program = args[1];
    QFile in(args[2]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "velmor-completion: cannot read %s\n", qPrintable(args[2]));
        return 1;
    }
    const QString name = QFileInfo(program).fileName();
    QString script = QString::fromUtf8(in.readAll());
    script.replace(QLatin1String("@PROGRAM@"), name);
    script.replace(QLatin1String("@FUNCTION@"), QString(name).replace(QLatin1Char('-'), QLatin1Char('_')));
    script.replace(QLatin1String("@TABLE@"), ReadHelp(program).text());
    QFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly) || out.write(script.toUtf8()) < 0) {
        std::fprintf(stderr, "velmor-completion: cannot write %s\n", qPrintable(args[3]));
        return 1;
    }
    return 0;
}
