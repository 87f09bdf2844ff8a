// Defaults of the parameters record that zjq_readparam fills.
#pragma once

struct batchParamRec;

// Gives every member of the record its default.
void initBatchParamRec(batchParamRec *rec);
