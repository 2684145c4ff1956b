// An electronic-copy folder opened as the document window opens a memory card: the ID files
// and daily files written from one input, listed into the data set, every card selected and
// every listed row previewed. Parts: "id.txt", "idhist.txt", then daily files 1, 2, ...
#include "fuzzsplit.h"

#include "archive/archivelayout.h"
#include "common/errors.h"
#include "common/prompt.h"
#include "config/config.h"
#include "document/printoutsdata.h"
#include "document/sourcetypes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(fileName).path());
    QFile f(fileName);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A fresh card folder per input: the folder name is the device's unique number.
QString freshCardFolder()
{
    static QTemporaryDir root;
    QDir dir(QDir(root.path()).filePath(QStringLiteral("ABC12345678")));
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace velmor;
    const QList<QByteArray> parts = fuzz::SplitParts(data, size, 12);
    const QString card = freshCardFolder();
    const QDir dir(card);
    if (!writeFile(dir.filePath(QLatin1String(IDFileName)), parts.value(0)))
        return 0;
    if (parts.size() > 1 && !writeFile(dir.filePath(QLatin1String(IDHistFileName)), parts.at(1)))
        return 0;
    for (qsizetype i = 2; i < parts.size(); ++i)
        if (!writeFile(dir.filePath(ReportRelativePath(int(i - 1))), parts.at(i)))
            return 0;

    TConfig config;
    ScriptedPrompt prompt;
    TPrintoutsData set(config, prompt);
    set.FSourceIndex = SDCard;
    set.DeviceFolder = card;
    set.FullRange = true;
    try {
        set.OpenData();
        for (int c = 1; c < int(set.CardList().size()); ++c)
            set.SelectCard(c);
        set.SelectCard(0);
        for (int row = 0; row < set.RowCount(); ++row)
            set.SetCurrentRow(row);
    } catch (const Exception &) {
        // A named refusal of the folder is a sound result.
    }
    return 0;
}
