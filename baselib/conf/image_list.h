// Container-image lists of the cluster and of one host, as the load-
// information daemon returns them.
#pragma once

// One version of an image with the bit map of the hosts that hold it.
struct dockerImageVersion {
    char *version;             // owned
    int bitMapLen;             // words in hostBitMap
    unsigned int *hostBitMap;  // owned array of bitMapLen 32-bit words
};

struct dockerImage {
    char *imageName;               // owned
    int versionNum;                // entries in versions
    dockerImageVersion *versions;  // owned array
};

// The images of one host.
struct hostDockerImgs {
    int imageNum;
    dockerImage *images;  // owned array of imageNum
};

// The images of the cluster with the host names the bit maps index.
struct clsDockerImgs {
    int hostNum;
    char **hosts;  // owned array of hostNum owned names
    int imageNum;
    dockerImage *images;  // owned array of imageNum
};
