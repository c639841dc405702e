/*
 * Unzip copies the stored options into a RunUnzipValues record, narrowing the three 32-bit options
 * through vb::cint. It then hands the record, the archive and the folder to the shared
 * CodeModule's RunUnzip. The archive and folder are kept between calls.
 */
#include "CGUnzipFiles.h"

#include "platform/vb/Convert.h"
#include "platform/vb/Error.h"

CGUnzipFiles::CGUnzipFiles(CodeModule &module) : module_(module) {}

int32_t CGUnzipFiles::Unzip(const QString &sZipFileName, const QString &sExtractDir)
{
    try {
        if (!sZipFileName.isEmpty())
            zipFileName_ = sZipFileName;
        if (!sExtractDir.isEmpty())
            extractDir_ = sExtractDir;
        // Filled anew on every call, so an option changed between calls reaches the next run.
        RunUnzipValues v;
        v.ExtractNewer = extractNewer_;
        v.SpaceToUnderScore = spaceToUnderScore_;
        v.PromptOverwrite = promptOverwrite_;
        v.MessageLevel = vb::cint(double(messageLevel_));
        v.WriteToStdOut = writeToStdOut_;
        v.TestZip = testZip_;
        v.ExtractList = vb::cint(double(extractList_));
        v.ExtractOnlyNewer = extractOnlyNewer_;
        v.DisplayComment = displayComment_;
        v.HonorDirectories = honorDirectories_;
        v.OverWriteFiles = overWriteFiles_;
        v.ConvertCRtoCRLF = convertCRtoCRLF_;
        v.Verbose = verbose_;
        v.CaseSensitive = caseSensitive_;
        v.Privilege = vb::cint(double(privilege_));
        return module_.RunUnzip(zipFileName_, extractDir_, v);
    } catch (const vb::Error &e) {
        throw vb::Error(e.number, "CGUnZipFiles::Unzip", e.description);
    }
}
