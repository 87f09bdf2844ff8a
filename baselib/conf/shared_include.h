// Shared files included by the shared file, release of the container-image
// lists, and small process-wide settings.
#pragma once

#include <cstdio>

#include "baselib/conf/image_list.h"

struct hTab;

// Reads the sections of a shared file named by an #include line of fname
// (at lineNum).  Each out-flag is set to 1 when that section kind was read
// successfully, never cleared.  A file whose sections do not balance is not
// read.  Returns 0; qwzerrno is 80 or 107 when the file cannot be opened.
int qwz_readIncludeshared(const char *fname, int lineNum, const char *includePath, int *hostModels,
                          int *resources, int *clusters, int *hostTypes);

// Extracts and checks the path of an #include line (text after the first
// word) and reads the file with qwz_readIncludeshared.  1 after reading, 0
// when the path was refused (logged).  The first argument is not used.
int readSharedInclude(void *unused, int *lineNum, const char *fname, const char *includeText,
                      int *hostModels, int *resources, int *clusters, int *hostTypes);

// Release a record with everything it owns and set *ref to null; a null
// reference or record is ignored.
void freeClsDockerImgs(clsDockerImgs **ref);
void freeHostDockerImgs(hostDockerImgs **ref);
void freeDockerImage(dockerImage **ref);
void freeDockerImageVersion(dockerImageVersion **ref);

// Release what the record owns and null the released pointers.  The last
// three also zero the record's count; freeClsDockerImgsFields keeps hostNum
// and imageNum.
void freeClsDockerImgsFields(clsDockerImgs *imgs);
void freeHostDockerImgsFields(hostDockerImgs *imgs);
void freeDockerImageFields(dockerImage *image);
void freeDockerImageVersionFields(dockerImageVersion *version);

// 1 for no text; otherwise 1 when text is a port range "low-high" with low
// at least 1024 and high not below low (a high of 65536 or more reads as 0),
// else 0.
int isValidPortRange(const char *text);

// 1 when the table exists and has an entry keyed "docker", else 0.
int hasDockerEntry(const hTab *tab);

// The master-identity flag (only bit 0 is kept).
void setMasterInfoFlag(int flags);
int getMasterInfoFlag();
// The container-image update interval; 0 until set.
void setDockerImgUpdateInterval(int interval);
int getDockerImgUpdateInterval();
// The reader option (read with getConfReaderOption); 0 until set.
void setConfReaderOption(int option);
// The resource-map option; -1 until set.
void setResourceMapOption(int option);
int getResourceMapOption();
