/*
 * Gives the panel's file selectors a purpose text that names the field they fill. Spectra and
 * energy rows are numbered from 1 by their position in the panel's lists, while the single
 * selectors are looked up by object name.
 */
#include "FileDialogTitles.h"

#include "AEPoint.h"
#include "AFileSelect.h"
#include "AXafsFileSelect.h"
#include "FourPs.h"

void FileDialogTitles::apply(FourPs& panel)
{
    const QVector<AXafsFileSelect*>& spectra = panel.spectrumSelectors();
    for (int k = 0; k < spectra.size(); ++k) {
        spectra[k]->setPurpose(k == FourPs::targetSelector
                                   ? tr("Target: choose the target spectrum")
                                   : tr("Ref %1: choose a reference spectrum").arg(k + 1));
    }
    const QVector<AEPoint*>& rows = panel.energyPointRows();
    for (int r = 0; r < rows.size(); ++r)
        rows[r]->fileSelector()->setPurpose(tr("Row %1: choose an image").arg(r + 1));
    panel.mapFilesSelector()->setPurpose(tr("Rows: choose images or a stack for the rows from the top"));
    const struct
    {
        const char* name;
        QString title;
    } named[] = {
        {"DispFSelect", tr("Display: choose spectra to draw beside the others")},
        {"FlatField", tr("Flat Field: choose a TIFF file of the beam alone")},
        {"DarkField", tr("Dark Field: choose a TIFF file taken without beam")},
        {"SaveFSelect", tr("Result: name the result map file")},
    };
    for (const auto& n : named) {
        // A name without a matching selector is skipped without a message, so a selector renamed
        // in the form must be renamed in the table above too, or it gets no title here.
        if (auto* selector = panel.findChild<AFileSelect*>(QLatin1String(n.name)))
            selector->setPurpose(n.title);
    }
}
