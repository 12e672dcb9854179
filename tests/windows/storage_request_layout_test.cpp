// The drive requests are built as raw bytes so that the logic needs no
// Windows headers; here they are checked against the structures and numbers
// of the platform's own headers.
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "platform/devices.h"
#include "sensors/ata_power_mode.h"
#include "sensors/smart_attributes.h"
#include "sensors/storage_temperature.h"

namespace {

// The request builders keep their own constants and byte counts. Each static_assert stops the
// build if one of them drifts from the platform header's value, so a mismatch is caught before any
// test runs.
static_assert(win::kSmartRcvDriveData == SMART_RCV_DRIVE_DATA);
static_assert(win::kIoctlStorageQueryProperty == IOCTL_STORAGE_QUERY_PROPERTY);
static_assert(kSmartRequestBytes == sizeof(SENDCMDINPARAMS));
// The SMART answer is the output header followed by a READ_ATTRIBUTE_BUFFER_SIZE block, and the
// reader finds that block at the header's bBuffer member.
static_assert(kSmartAnswerBytes == sizeof(SENDCMDOUTPARAMS) + READ_ATTRIBUTE_BUFFER_SIZE);
static_assert(kSmartBlockOffset == offsetof(SENDCMDOUTPARAMS, bBuffer));
static_assert(kSmartBlockBytes == READ_ATTRIBUTE_BUFFER_SIZE);

static_assert(kStorageDeviceTemperatureProperty == StorageDeviceTemperatureProperty);
static_assert(kStorageDeviceProtocolSpecificProperty == StorageDeviceProtocolSpecificProperty);
static_assert(kPropertyQueryBytes == sizeof(STORAGE_PROPERTY_QUERY));
static_assert(kProtocolTypeNvme == ProtocolTypeNvme);
static_assert(kNvmeDataTypeLogPage == NVMeDataTypeLogPage);
// The protocol-specific data sits right after the query's fixed part, so the log page may begin
// only at or past where that data ends.
static_assert(offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters) + sizeof(STORAGE_PROTOCOL_SPECIFIC_DATA) <=
              kNvmeLogPageAt);

static_assert(kIoctlAtaPassThrough == IOCTL_ATA_PASS_THROUGH);
static_assert(kAtaPassThroughBytes == sizeof(ATA_PASS_THROUGH_EX));
// The power-mode code reads and writes registers by raw offset, so the current task file's place
// in the structure and the sector-count and command offsets inside IDEREGS must equal the
// header's.
static_assert(kCurrentTaskFileAt == offsetof(ATA_PASS_THROUGH_EX, CurrentTaskFile));
static_assert(kTaskFileSectorCount == offsetof(IDEREGS, bSectorCountReg));
static_assert(kTaskFileCommand == offsetof(IDEREGS, bCommandReg));

// The expected request is filled field by field from the header's own structure and compared byte
// for byte, so a wrong order, size or padding in the raw bytes shows up as a mismatch.
TEST(StorageRequestLayout, PowerModeRequestIsTheFilledAtaPassThroughEx) {
    ATA_PASS_THROUGH_EX expected{};
    expected.Length = sizeof(ATA_PASS_THROUGH_EX);
    expected.AtaFlags = 0;  // no data either way
    expected.DataTransferLength = 0;
    expected.TimeOutValue = kPowerModeTimeoutSeconds;
    expected.DataBufferOffset = sizeof(ATA_PASS_THROUGH_EX);
    IDEREGS command{};
    command.bSectorCountReg = 0x7F;  // what no drive answers: left there by a driver that copies back only the status
    command.bCommandReg = 0xE5;      // CHECK POWER MODE
    std::memcpy(expected.CurrentTaskFile, &command, sizeof command);
    const auto request = checkPowerModeRequest();
    EXPECT_EQ(std::memcmp(request.data(), &expected, sizeof expected), 0);
}

// The answer is laid out as a driver hands it back. parsePowerMode takes the current task file's
// sector count, where 0x00 gives Standby and 0xFF gives Awake.
TEST(StorageRequestLayout, PowerModeAnswerIsReadFromTheReturnedTaskFile) {
    ATA_PASS_THROUGH_EX answer{};
    answer.Length = sizeof answer;
    IDEREGS returned{};
    returned.bSectorCountReg = 0x00;  // standby
    returned.bCommandReg = 0x50;      // status: DRDY, DSC
    std::memcpy(answer.CurrentTaskFile, &returned, sizeof returned);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&answer);
    EXPECT_EQ(parsePowerMode(bytes, sizeof answer), PowerMode::Standby);
    returned.bSectorCountReg = 0xFF;  // active or idle
    std::memcpy(answer.CurrentTaskFile, &returned, sizeof returned);
    EXPECT_EQ(parsePowerMode(bytes, sizeof answer), PowerMode::Awake);
    // The previous task file (the 48-bit command's upper bytes) is not the answer.
    IDEREGS previous{};
    previous.bSectorCountReg = 0x00;
    previous.bCommandReg = 0x50;
    // Standby-looking values are written into PreviousTaskFile while the current file still says
    // 0xFF. The result staying Awake shows the parser never reads that file.
    std::memcpy(answer.PreviousTaskFile, &previous, sizeof previous);
    EXPECT_EQ(parsePowerMode(bytes, sizeof answer), PowerMode::Awake);
}

TEST(StorageRequestLayout, SmartRequestIsTheFilledSendCmdInParams) {
    SENDCMDINPARAMS expected{};
    expected.cBufferSize = READ_ATTRIBUTE_BUFFER_SIZE;
    expected.irDriveRegs.bFeaturesReg = READ_ATTRIBUTES;
    expected.irDriveRegs.bSectorCountReg = 1;
    expected.irDriveRegs.bSectorNumberReg = 1;
    expected.irDriveRegs.bCylLowReg = SMART_CYL_LOW;
    expected.irDriveRegs.bCylHighReg = SMART_CYL_HI;
    expected.irDriveRegs.bDriveHeadReg = 0xA0;
    expected.irDriveRegs.bCommandReg = SMART_CMD;
    expected.bDriveNumber = 2;
    // The drive number passed in must land in bDriveNumber; every other register comes from the
    // header's SMART constants.
    const auto request = smartReadDataRequest(2);
    EXPECT_EQ(std::memcmp(request.data(), &expected, sizeof expected), 0);
}

TEST(StorageRequestLayout, PropertyQueriesAreTheFilledStructures) {
    STORAGE_PROPERTY_QUERY temperature{};
    temperature.PropertyId = StorageDeviceTemperatureProperty;
    temperature.QueryType = PropertyStandardQuery;
    // The temperature query is the standard query of that property, compared over the structure's
    // whole size.
    const auto query = storagePropertyQuery(kStorageDeviceTemperatureProperty);
    EXPECT_EQ(std::memcmp(query.data(), &temperature, sizeof temperature), 0);

    // The health-log request is checked in two parts: the query head up to AdditionalParameters,
    // then the protocol-specific data copied from that offset.
    const auto log = nvmeHealthLogRequest();
    STORAGE_PROPERTY_QUERY head{};
    std::memcpy(&head, log.data(), offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters));
    EXPECT_EQ(head.PropertyId, StorageDeviceProtocolSpecificProperty);
    EXPECT_EQ(head.QueryType, PropertyStandardQuery);
    STORAGE_PROTOCOL_SPECIFIC_DATA data{};
    std::memcpy(&data, log.data() + offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters), sizeof data);
    EXPECT_EQ(data.ProtocolType, ProtocolTypeNvme);
    EXPECT_EQ(data.DataType, static_cast<DWORD>(NVMeDataTypeLogPage));
    EXPECT_EQ(data.ProtocolDataRequestValue, 2u);
    EXPECT_EQ(data.ProtocolDataRequestSubValue, 0u);
    // ProtocolDataOffset counts from the start of the protocol-specific data. Adding the
    // AdditionalParameters offset must therefore land exactly on kNvmeLogPageAt, where the 512
    // bytes are expected.
    EXPECT_EQ(offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters) + data.ProtocolDataOffset, kNvmeLogPageAt);
    EXPECT_EQ(data.ProtocolDataLength, 512u);
}

}  // namespace
