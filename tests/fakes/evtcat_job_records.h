// Body printers of evtcat for the job submission and modification records
// (JOB_NEW, JOB_MODIFY, JOB_MODIFY2): every member as name=value.
#pragma once

// Registers the printers with evtcat; calling it again does no harm.
void evtcatRegisterJobRecords();
