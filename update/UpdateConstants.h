#pragma once
// Fixed names and paths of the update server, the update manifest and the files the update
// steps leave behind.

#include <QString>

namespace phv::update {

// The build stamp this program compares with the published one (13 digits). A release build
// sets PHV_BUILD_STAMP; the stamp of the first release is the default.
#ifndef PHV_BUILD_STAMP
#define PHV_BUILD_STAMP "2022120516171"
#endif
inline QString localBuildStamp()
{
    return QStringLiteral(PHV_BUILD_STAMP);
}

inline const char* const ProbePath = ".soft/.placeharvest/lastversion.dat";
inline const char* const ErrorNoticePath = ".soft/.placeharvest/hayerror.info";
inline const char* const UpdateFolderPath = ".soft/.placeharvest32/";
inline const char* const ManifestName = "lastversion.dat";
inline const char* const RuntimeFilesPath = ".soft/placeharvest_DLL/32/";
inline const char* const WgetDownloadPath = "/.soft/varios/wget.dat";

inline const char* const ProbeTempName = "$phvlv.$";
inline const char* const ErrorNoticeTempName = "$phv-error.$";
inline const char* const ManifestTempName = "$tarnupdate.tmp";

inline const char* const ReplacedProgramName = "deleteme.now";
inline const char* const UpdateParameter = "-update";
inline const char* const ForceRepairName = "cefforce.txt";
// The list of companion files and their checks, written into the program folder by the build.
inline const char* const RuntimeListName = "runtimefiles.lst";

// Every downloaded file has a detached Ed25519 signature at the same address plus this.
inline const char* const SignatureSuffix = ".sig";

} // namespace phv::update
