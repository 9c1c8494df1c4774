// A library command record that the caller filled itself, for the IT and IR3
// providers. No frame, no data buffer of its own.
#pragma once

#include "libmods/DataPro/DpParams.h"
#include "libmods/DataPro/QjLibRecords.h"

class CorbelixItDpParams : public DpParams {
  public:
    explicit CorbelixItDpParams(QJ_LIB_CMD_PARAM_T* qjLibCmdParam)
        : DpParams(nullptr, 0), qjLibCmdParam_(qjLibCmdParam) {}

    enumPrmType getPrmType() override { return QJITPRMTYPE; }
    QJ_LIB_CMD_PARAM_T* getLibCmdParam() const { return qjLibCmdParam_; }

  private:
    QJ_LIB_CMD_PARAM_T* qjLibCmdParam_;
};
