/*
 * Sorts an eBird name into a kind by tests in a fixed order, where the first match decides:
 * domestic, hybrid, spuh, slash, and otherwise a species cut to its first two words. Only the
 * species result carries a name. The other two functions word a kind and shorten an English name
 * for display.
 */
#include "taxonname.h"

#include <QStringList>

TaxonReading readTaxon(const QString& scientificName, const QString& commonName)
{
    if (scientificName.contains(QLatin1String("domestic type"), Qt::CaseInsensitive)
        || commonName.contains(QLatin1String("domestic type"), Qt::CaseInsensitive))
        return {TaxonKind::Domestic, {}};
    if (commonName.contains(QLatin1String("(hybrid)"), Qt::CaseInsensitive))
        return {TaxonKind::Hybrid, {}};

    // The name before any "(form)" or "[group]".
    qsizetype cut = scientificName.size();
    // Whichever mark comes first sets the cut: "Columba livia (Feral Pigeon)" is cut at 14, and
    // simplified() drops the space left at the end.
    for (const QChar mark : {u'(', u'['}) {
        const qsizetype at = scientificName.indexOf(mark);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    const QStringList words = scientificName.left(cut).simplified().split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        // "Genus species x species" or "Genus species x Genus species"; further on it
        // joins subspecies.
        if (words[i] == QLatin1String("x") && i <= 2)
            return {TaxonKind::Hybrid, {}};
        if (words[i] == QLatin1String("sp.") || words[i] == QLatin1String("sp"))
            return {TaxonKind::Spuh, {}};
    }
    // Only the first two words count, so a slash between subspecies, as in "Gymnorhina tibicen
    // telonocua/tyrannica", leaves a species.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
        if (words[i].contains(u'/'))
            return {TaxonKind::Slash, {}};
    }
    // A lone word is returned as it is; value(0) gives an empty string when there are no words.
    if (words.size() < 2)
        return {TaxonKind::Species, words.value(0)};
    return {TaxonKind::Species, words[0] + u' ' + words[1]};
}

QString taxonKindName(TaxonKind kind)
{
    switch (kind) {
    case TaxonKind::Species: return {};
    case TaxonKind::Spuh: return QStringLiteral("sp.");
    case TaxonKind::Slash: return QStringLiteral("slash");
    case TaxonKind::Hybrid: return QStringLiteral("hybrid");
    case TaxonKind::Domestic: return QStringLiteral("domestic");
    }
    return {};
}

QString withoutForm(const QString& commonName)
{
    const qsizetype at = commonName.indexOf(QLatin1String(" ("));
    return at > 0 ? commonName.left(at).trimmed() : commonName;
}
