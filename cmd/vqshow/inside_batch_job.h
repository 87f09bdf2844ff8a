// Whether vqshow runs inside a batch job.
#pragma once

// 1 when ZJQ_JOBID is set and ZJQ_INTERACTIVE is not y (any case), else 0.
int isInsideBatchJob();
