/*
 * Answers model capability questions from a printer's version text. Each public test wraps the
 * text in a TVersionText, which upper-cases it once and parses the version number only when the
 * first test that needs it runs, then keeps that number for the rest of the call. Most answers
 * come from name lists where any match wins, or from ordered threshold tables where the first
 * matching name decides. isNewVersion and invoicesSupport are shared by several public tests, so
 * changing their tables changes those answers too.
 */
#include "document/printermodels.h"

#include "common/currency.h"
#include "common/valuehelpers.h"

#include <initializer_list>
#include <optional>

namespace velmor {

namespace {

// The text as the tables see it, with its version number read only when a test needs it.
class TVersionText
{
public:
    // Upper-casing here lets every table name be written in capitals and matched with a plain,
    // case-sensitive contains.
    explicit TVersionText(const QString &text) : m_text(UpperVersionText(text)) {}

    bool has(const char *name) const { return m_text.contains(QLatin1String(name)); }
    // Returns true as soon as one name is found; an empty list gives false.
    bool hasAny(std::initializer_list<const char *> names) const
    {
        for (const char *n : names)
            if (has(n))
                return true;
        return false;
    }
    // Raises "Currency format exception" when the text holds no number.
    bool atLeast(int units) const
    {
        // The number is parsed once and cached in the mutable member, so later threshold checks on
        // the same text don't parse again. A text without a number raises only when a check
        // reaches this point, even with a threshold of 0.
        if (!m_number)
            m_number = GetLastCurr(m_text);
        return *m_number >= Currency::fromUnits(units);
    }
    // The name test runs first, so a text without that name never has its number parsed and cannot
    // raise here.
    bool hasAtLeast(const char *name, int units) const { return has(name) && atLeast(units); }

private:
    QString m_text;
    mutable std::optional<Currency> m_number;
};

struct TThresholdRow
{
    const char *name;
    int threshold;
};

// The first row whose name is found decides, even when a later, longer name also matches. A
// threshold of 0 still needs a number in the text.
bool isNewVersion(const TVersionText &v)
{
    static const TThresholdRow rows[] = {
        {"QT5100", 2}, {"TELU", 2}, {"VINT", 3}, {"TIRS", 3}, {"MORVA", 5}, {"DALBE", 0},
        {"DALBE LAN E", 0}, {"KORLE LAN E", 0}, {"TROX", 0}, {"QZ A E", 0}, {"QZ B E", 0},
    };
    // For example, for "TELU E/2.04" the TELU row matches, and the answer is whether the last
    // number reaches the threshold 2.
    for (const TThresholdRow &r : rows)
        if (v.has(r.name))
            return v.atLeast(r.threshold);
    return false;
}

bool invoicesSupport(const TVersionText &v)
{
    return v.hasAny({"MORVA E", "MORVA A E", "SKARNO", "TELU", "QZ E", "QZ A E", "QZ B E", "TROX", "TIRS LAN E",
                     "TIRS A LAN E", "TIRS B LAN E"});
}

} // namespace

QString UpperVersionText(const QString &versionText)
{
    QString out = versionText;
    // Shifting only 'a' to 'z' by a fixed code distance makes this a pure ASCII mapping,
    // independent of locale.
    for (QChar &c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    return out;
}

bool GetInvoicesSupport(const QString &versionText)
{
    return invoicesSupport(TVersionText(versionText));
}

bool GetIsPharmacyVersion(const QString &versionText)
{
    return TVersionText(versionText).hasAny({"MORVA A E", "TELU A E", "QZ A E", "TIRS A LAN E", "TELU A LAN E"});
}

bool GetIsTicketVersion(const QString &versionText)
{
    return TVersionText(versionText).hasAny({"QZ B E", "TIRS B LAN E", "TELU B LAN E"});
}

bool GetIsNewVersion(const QString &versionText)
{
    return isNewVersion(TVersionText(versionText));
}

bool GetUseNewTaxCalculation(const QString &versionText)
{
    const TVersionText v(versionText);
    // "PIrA" never matches an upper-cased text; kept as the model list has it.
    if (v.hasAny({"MORVA E/4.00", "PIrA E/2.00", "FENK E", "VINT E/4.00", "MORVA A E/2.00", "KORLE E PLUS/3.01",
                  "MORVA E/4.01", "MORVA E/4.02", "MORVA E/4.03", "MORVA A E/2.01", "QZ E", "QZ A E", "QZ B E",
                  "TIRS LAN E", "TIRS A LAN E", "TIRS B LAN E", "TELU E/2.01", "TELU E/2.02", "TELU E/2.03",
                  "TELU E/2.04", "TELU LAN E", "TELU A LAN E", "TELU B LAN E"}))
        return true;
    // Texts in no list still count as using the new calculation when isNewVersion accepts them.
    return isNewVersion(v);
}

bool GetDeviceSupportsFiscalMemoryInfo(const QString &versionText)
{
    const TVersionText v(versionText);
    if (v.hasAny({"MORVA E/4.03", "FENK E/1.01", "PIRA PLUS E/2.01", "MORVA A E/2.01", "QZ E", "QZ A E", "QZ B E",
                  "TIRS LAN E", "TIRS A LAN E", "TIRS B LAN E", "TELU E/2.01", "TELU E/2.02", "TELU E/2.03",
                  "TELU E/2.04", "TELU LAN E", "TELU A LAN E", "TELU B LAN E", "DALBE LAN E"}))
        return true;
    return isNewVersion(v);
}

int GetLineLength(const QString &versionText)
{
    // Table order matters: the LAN E names of TELU and TIRS come before the bare names, so they
    // return 42 instead of 48. For example, "TELU LAN E/1.00" gives 42, while "TELU E/2.01"
    // reaches the bare TELU row and gives 48.
    static const TThresholdRow rows[] = {
        {"MORVA", 44}, {"SKARNO", 48}, {"TELU LAN E", 42}, {"TELU A LAN E", 42}, {"TELU B LAN E", 42},
        {"TELU", 48}, {"DALBE", 42}, {"KORLE", 48}, {"TIRS LAN E", 42}, {"TIRS A LAN E", 42},
        {"TIRS B LAN E", 42}, {"TIRS", 48}, {"KORLE LAN E", 42}, {"VINT E", 42},
    };
    const TVersionText v(versionText);
    for (const TThresholdRow &r : rows)
        if (v.has(r.name))
            return r.threshold;
    return 44;
}

int GetSupportedPacketVersion(const QString &versionText)
{
    const TVersionText v(versionText);
    // Each later block may overwrite result, so the last condition that holds decides. For "QZ A
    // E/3.00" the result becomes 2 through invoicesSupport, then 3 through isNewVersion, then 4
    // and 5 as its number reaches the thresholds 2 and 3.
    int result = 1;
    if (v.hasAny({"DALBE", "PIRA E/2.00", "FENK E", "MORVA A E/2.00"}) || invoicesSupport(v))
        result = 2;
    if (v.hasAny({"KORLE E PLUS/3.01", "MORVA E/4.02", "MORVA E/4.03", "FENK E/1.01", "PIRA PLUS E/2.01",
                  "MORVA A E/2.01", "QZ E", "TELU E/2.01", "TELU E/2.02", "TELU E/2.03", "TELU E/2.04"}) ||
        isNewVersion(v))
        result = 3;
    if (v.hasAtLeast("TIRS", 3) || v.hasAtLeast("TELU", 3) || v.hasAtLeast("MORVA", 5))
        result = 4;
    if (v.has("DALBE LAN E") || v.hasAtLeast("VINT", 4) || v.hasAtLeast("DALBE", 2) ||
        (v.hasAny({"QZ E", "QZ A E"}) && v.atLeast(2)))
        result = 4;
    if ((v.hasAny({"QZ E", "QZ A E", "QZ B E"}) && v.atLeast(3)) ||
        (v.hasAny({"TIRS LAN E", "TIRS A LAN E", "TIRS B LAN E"}) && v.atLeast(4)) ||
        (v.hasAny({"TELU LAN E", "TELU A LAN E", "TELU B LAN E"}) && v.atLeast(4)))
        result = 5;
    // Applied last, this pins these models to 4 whatever the earlier blocks set.
    if (v.hasAny({"TROX", "KORLE LAN E"}))
        result = 4;
    return result;
}

bool IsShortUniqueNoModel(const QString &versionText)
{
    const TVersionText v(versionText);
    // Each name is tested before its number, so only a text naming one of these models can raise
    // on a missing number.
    return v.hasAtLeast("TIRS", 3) || v.hasAtLeast("TELU", 3) || v.hasAtLeast("DALBE LAN E", 1) ||
           v.hasAtLeast("DALBE E", 2) || v.hasAtLeast("QZ", 2) || v.has("TROX") || v.has("KORLE LAN E") ||
           v.hasAtLeast("MORVA", 5) || v.hasAtLeast("PIRA PLUS", 3) || v.hasAtLeast("FENK E", 3) ||
           v.hasAtLeast("VINT E", 4);
}

} // namespace velmor
