// SCSI and NVMe requests to a drive or an enclosure device behind an HBA,
// one library pass-through per request, and the plain values the reports
// take from the answers. Each returns the library status of its last
// request unchanged (0 success), -1 when a record cannot be had, and leaves
// its output untouched when a request fails unless it says otherwise.
#pragma once

// Interface types of a drive record.
constexpr unsigned int kHbaIntfSas = 2;
constexpr unsigned int kHbaIntfSata = 3;
constexpr unsigned int kHbaIntfNvme = 5;

class Controller;
struct ENCL_INQUIRY_DATA;
struct KX_PD_INFO;

// Standard INQUIRY of one logical unit (SAS, NVMe), or the ATA IDENTIFY
// DEVICE of a SATA drive through ATA PASS-THROUGH(12); at most 128 bytes.
// Another interface type sends an empty CDB.
int readInquiryData(int ctrlType, unsigned int controllerId, unsigned int scsiDevType,
                    unsigned int targetId, unsigned char* inquiryData, unsigned char lunNo);
// The SATA identity: serial number (20), model (40) and firmware revision
// (8), 68 bytes without terminators, from the drive's IDENTIFY data.
int getSATAPDRevision(int ctrlType, unsigned int controllerId, unsigned short scsiDevType,
                      unsigned short deviceId, unsigned char* sataPDInquiry);
// The 4096-byte NVMe Identify Controller data (IT library only).
int getNVMEIdentify(int ctrlType, unsigned int controllerId, unsigned short devId,
                    unsigned char* nvmeInquiryData);
// lunNo = the drive's first direct-access logical unit of REPORT LUNS;
// unchanged when none is.
int GetPDLunInfo(int ctrlType, unsigned int controllerId, unsigned short scsiDevType,
                 unsigned short deviceId, unsigned char& lunNo);
// 16 bytes of an expander's PSoC version (READ BUFFER, buffer 5). Device
// ids are the full 16 bits: an enclosure numbered past 255 is still its own.
int getExpanderPsocVersion(unsigned int ctrlId, int ctrlType, unsigned short deviceId,
                           unsigned char* pExpPsocVersionInfo);
// An enclosure device's unit serial number (VPD page 0x80), at most 252
// bytes, no terminator added; `serialLength`, when given, gets the count of
// bytes written. -1 when the device does not list the page.
int getEnclSerialNum(unsigned int ctrlId, int ctrlType, unsigned short deviceId,
                     unsigned char* pEnclSNo, unsigned int* serialLength = nullptr);
// The first 128 bytes of VPD page 0x83 of a drive into vpdPage (zero past
// what came back); a controller that is no HBA is sent nothing (0).
int getVPDPage83(Controller* controllerPtr_, int targetId, unsigned char* vpdPage,
                 unsigned char lunNo);
// The drive's world-wide name as text: a SAS drive's SCSI name string, an
// NVMe drive's NAA designator in hexadecimal, a SATA drive's bytes 8-15 of
// its record's page 0x83; untouched for other drives. Returns the length
// byte of the last descriptor examined on success, else the page status.
int getWWN(Controller* ctrlPtr, KX_PD_INFO pdInfo, unsigned char* wwnBuffer, unsigned char lunNo);
// The vendor, product, revision and vendor-specific texts of the inquiry
// bytes held in the drive record; no request.
int GetInquiryData(KX_PD_INFO* pdInfoPtr, ENCL_INQUIRY_DATA* InquiryData);
