// The administrator test of vqshow.
#pragma once

// 1 when the calling user is an administrator of the local cluster (the
// administrators of the first cluster record), else 0.
int isZQVAdmin();
