// A wrapper binds one detected controller (or none) to one parsed command for
// one run: the last gate before a command processor, and what every processor
// asks for its controller kind and its controller.
#pragma once

#include <string>

#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/callback.h"

class CommandProcessor;
class Controller;
class ParsedObject;


class CpController {
  public:
    static const U16 cpControllerType_ = 0;

    // Keeps the controller (not owned) and takes the parsed command.
    CpController(Controller* controllerPtr, ParsedObject* parsedObjectPtr);

    virtual U16 getCpControllerType() { return cpControllerType_; }
    virtual int process();
    virtual Controller* getController() { return controllerPtr_; }
    virtual ~CpController();

    bool isDone();

  protected:
    Controller* controllerPtr_;
    ParsedObject* parsedObjectPtr_;
    CommandProcessor* cpPtr_ = nullptr;

  private:
    CpController(const CpController&) = delete;
    CpController& operator=(const CpController&) = delete;
};

// The abstract levels of the wrapper tree; only the two concrete classes
// below (and the base, for commands without a controller) are made.
class OemCpController : public virtual CpController {
  public:
    static const U16 cpControllerType_ = 1;
    U16 getCpControllerType() override { return cpControllerType_; }
    ~OemCpController() override = 0;

  protected:
    OemCpController() : CpController(nullptr, nullptr) {}
};

class ProtocolCpController : public virtual CpController {
  public:
    static const U16 cpControllerType_ = 2;
    U16 getCpControllerType() override { return cpControllerType_; }
    ~ProtocolCpController() override = 0;

  protected:
    ProtocolCpController() : CpController(nullptr, nullptr) {}
};

class RAIDCpController : public virtual CpController {
  public:
    static const U16 cpControllerType_ = 10;
    U16 getCpControllerType() override { return cpControllerType_; }
    ~RAIDCpController() override = 0;

  protected:
    RAIDCpController() : CpController(nullptr, nullptr) {}
};

class ZuqCpController : public OemCpController {
  public:
    static const U16 cpControllerType_ = 4;
    U16 getCpControllerType() override { return cpControllerType_; }
    ~ZuqCpController() override = 0;
};

class SasCpController : public ProtocolCpController {
  public:
    static const U16 cpControllerType_ = 5;
    U16 getCpControllerType() override { return cpControllerType_; }
    ~SasCpController() override = 0;
};

class HwrCpController : public RAIDCpController {
  public:
    static const U16 cpControllerType_ = 11;
    U16 getCpControllerType() override { return cpControllerType_; }
    ~HwrCpController() override = 0;
};

// A controller of the RAID access library.
class ZuqSasHwrCpController : public ZuqCpController, public SasCpController, public HwrCpController {
  public:
    static const U16 cpControllerType_ = 7;
    ZuqSasHwrCpController(Controller* controllerPtr, ParsedObject* parsedObjectPtr);
    U16 getCpControllerType() override { return cpControllerType_; }
    ~ZuqSasHwrCpController() override;
    static CpController* create(Controller* controllerPtr, ParsedObject* parsedObjectPtr);
};

// An IT or IR controller.
class ITCpController : public ZuqCpController {
  public:
    static const U16 cpControllerType_ = 15;
    ITCpController(Controller* controllerPtr, ParsedObject* parsedObjectPtr);
    U16 getCpControllerType() override { return cpControllerType_; }
    ~ITCpController() override;
    static CpController* create(Controller* controllerPtr, ParsedObject* parsedObjectPtr);
};

// Stands in the place of a controller that was listed but could not be
// detected (its information read failed), or of a number past a controller
// list that a library could not give: it keeps the controller's number, and
// a command addressed to it fails with the status of that read, so that no
// command meant for it reaches another controller.
class UnreadableCpController : public CpController {
  public:
    enum class Unread { Information, List };
    UnreadableCpController(U8 displayId, int readStatus, ParsedObject* parsedObjectPtr,
                           Unread unread = Unread::Information);
    int process() override;
    int getReadStatus() const { return readStatus_; }
    U8 getDisplayId() const { return displayId_; }
    Unread getUnread() const { return unread_; }
    // The library kind of the id it stands for (0: not known), which tells
    // the host report the section of its row.
    U8 getLibKind() const { return libKind_; }
    void setLibKind(U8 kind) { libKind_ = kind; }
    // The description of a failed read.
    static std::string failureText(Unread unread, int readStatus);

  private:
    U8 displayId_;
    int readStatus_;
    Unread unread_;
    U8 libKind_ = 0;
};

// A failure's description with the records the access libraries could not
// take as true named after it (the description as it is when there are
// none): those of the command, or with `detection` those noted while the
// controllers were detected.
std::string withRecordNotes(const std::string& description, bool detection = false);

using CpControllerCreateMethod = CBFunctor2wRet<Controller*, ParsedObject*, CpController*>;

class CpControllerFactory {
  public:
    static constexpr U16 kSlots = 32;
    static CpControllerFactory* getInstance();
    virtual void registerCreateMethod(U16 type, CpControllerCreateMethod creator);
    virtual CpController* create(Controller* controller, ParsedObject* parsedObject);
    virtual ~CpControllerFactory() = default;

  private:
    CpControllerFactory() = default;
    CpControllerCreateMethod slots_[kSlots];
};

template <class T>
class CpControllerRegistration {
  public:
    CpControllerRegistration() {
        CpControllerFactory::getInstance()->registerCreateMethod(
            T::cpControllerType_,
            makeFunctor((CpControllerCreateMethod*)nullptr, &T::create));
    }
    virtual ~CpControllerRegistration() = default;
};

// Registers the two concrete wrappers, once per process.
void initOemCpCtMgmt();
