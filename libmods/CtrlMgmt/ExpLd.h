// Exposing virtual drives to the operating system and naming their OS drives.
// This platform reports no operating-system drive names.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

class Controller;

class ExpLd {
  public:
    // The one implementation, whatever the controller.
    static ExpLd* GetInstance(U8 ctrlId);

    virtual int ExposeLdsToOs(Controller* controller, U16 targetId, int expose) = 0;
    virtual int GetOSDriveName(int targetId, char* name, Controller* controller) = 0;
    virtual int GetOSPDDriveName(int deviceId, char* name, Controller* controller) = 0;
    virtual int GetOSDriveNameForView(int targetId, char* name, Controller* controller) = 0;
    virtual ~ExpLd() {}
};

// Answers success and leaves the name buffers untouched.
class QjExpLd : public ExpLd {
  public:
    static QjExpLd* getInstance();

    int ExposeLdsToOs(Controller*, U16, int) override { return 0; }
    int GetOSDriveName(int, char*, Controller*) override { return 0; }
    int GetOSPDDriveName(int, char*, Controller*) override { return 0; }
    int GetOSDriveNameForView(int, char*, Controller*) override { return 0; }

  private:
    QjExpLd() {}
};
