// The controller's drive-security key: /cx set securitykey=... (create or,
// with oldsecuritykey=, change), set securitykey keyid=..., set securitykey
// useekms, set securitykey file=..., delete securitykey, compare
// securitykey=... and compare securitykey file=....
//
// Keys and pass phrases belong to this one run: they are held in the
// processor's own SecretText members (never in anything process-wide, so one
// controller's run leaves nothing for the next), wiped when the processor
// dies, and never written to the debug log, a result row or an echo.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/SecretText.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class Adapter;
class CpController;
class ParsedObject;

class ScrtyCp : public MWCliRootCp {
  public:
    ScrtyCp();
    ~ScrtyCp() override = default;

    // A new processor for controller kind 7, else null.
    static ScrtyCp* create(U16 ctlType);
    // TOKEN_CPID_CTRL_SCRTY only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // The key-management-server branch of set; prints its own result.
    int setSecurityKeyUsingEkms(CpController* cpControllerPtr);
    // Creates the new key in re-key mode, then applies it; the status of the
    // step that failed, 0 when both went through.
    int handleChangeSecurityKey(CpController* cpControllerPtr);
    // 0 when the key, its id and the pass phrase may be used, else -1.
    int commonCrtChgSecurityKey(ParsedObject* parsedObjectPtr, int oem);
    // At least 8 and at most 32 bytes with a digit, a small letter, a capital
    // and a special character. `name` only goes to the debug log.
    bool validatePasswordStrength(const std::string& text, const char* name);
    // The result row: "Ctrl", "Method", then "Result" = message on status 0,
    // else "Result" = "-", "ErrMsg" and "ErrCd".
    void formOpStat(U8 ctrl, int status, std::string method, std::string message,
                    json::Object& row);
    // Reads the key file; 0, or -1 after its failure has been printed.
    int processTokenFile(std::string fileName, bool isCompare);

    // Blank trimming in place; null stays null.
    static char* ltrim(char* text);
    static char* rtrim(char* text);
    static char* trim(char* text);

    // Largest key file read; a larger file is refused unread.
    static constexpr long kMaxKeyFileBytes = 16 * 1024;
    // Longest line of a key file: a name, blanks and the longest value.
    static constexpr size_t kMaxKeyFileLine = 320;

  private:
    int runSet(CpController* cpControllerPtr, int oem);
    int runDelete();
    int runCompare();
    void addRow(bool failure, int status, const std::string& message);
    // The row goes to the failure list, the block is printed at once and the
    // run ends with `status` (-1 when the row's own status is 0: a refusal
    // never exits 0).
    int refuse(int status, const std::string& message, const std::string& description = "");
    // Prints the block of the rows gathered; the run's status.
    int finish(int status);
    // Whether the key file `value` of `name` may be taken.
    int takeFileValue(const std::string& name, const SecretText& value);

    bool isVolKey = false;
    bool isVolKeySupp = false;
    bool useEkms = false;

    SecretText securityKey;
    SecretText oldSecurityKey;
    SecretText passPhraseTemp;
    std::string strKeyid;

    Adapter* adapter_ = nullptr;
    std::string method_;
    json::Array successRows_;
    json::Array failureRows_;
    bool failed_ = false;
    int changeStep_ = 0;  // the step of a key change that failed (1 create, 2 apply)
};
