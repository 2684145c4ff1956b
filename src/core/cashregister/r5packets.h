#pragma once
// Requests and answer fields of the cash register: the packet kinds with their task codes,
// the start packet of a request, and the fields of the stored answer packets at their fixed
// character positions with the conversions of each field class. Pure functions, shared by
// the driver and the simulator.
//
// Positions are 1-based in the stored packet (STX is 1, the kind letter 2, the task 3) and
// are read from the packet's data only: never from its end byte or check sum.

#include "common/formatsettings.h"

#include <QByteArray>
#include <QString>

namespace velmor {

// Request kinds of the register; the ordinal is the value passed around.
enum TR5PacketType : int {
    kptNone = 0,
    kptStart = 1,
    kptDiscountCardDef = 2, // j
    kptCashier = 3, // D
    kptHALO = 4, // E
    kptDepartament = 5, // H
    kptPLU = 6, // I
    kptLinkedPLU = 7, // h
    kptLinkedPLUEx = 8, // h#00
    kptShortcuts = 9, // J
    kptDiscounts = 10, // G
    kptClock = 11, // L
    kptPTU = 12, // K
    kptHeader = 13, // B
    kptFootter = 14, // C
    kptNewHeader = 15, // B#00
    kptFlags = 16, // A
    kptNIP = 17, // N
    kptFiscalID = 18, // M
    kptCashRep = 19, // R
    kptSCashRep = 20, // o
    kptSCashierRep = 21, // n
    kptCashRepExtended = 22, // f
    kptCashierRep = 23, // S
    kptCashierRepExtended = 24, // g
    kptCashierRepEx0 = 25, // n#00
    kptCashierRepEx1 = 26, // n#01
    kptCashRepEx0 = 27, // o#00
    kptCashRepEx1 = 28, // o#01
    kptDeptRep = 29, // T
    kptPLURep = 30, // U
    kptDayRep = 31, // W
    kptLastDayRep = 32, // X
    kptTermRep = 33,
    kptDateTermRep = 34, // Y
    kptNoTermRep = 35, // Z
    kptTermRepEx = 36,
    kptSumTermRep = 37,
    kptSumDateTermRep = 38, // a
    kptSumNoTermRep = 39, // b
    kptSumTermRepEx = 40,
    kptSumDateTermRepEx = 41, // u
    kptSumNoTermRepEx = 42, // v
    kptSellersRep = 43, // &#00
    kptSaleData = 44,
    kptDataReset = 45,
    kptPLUReset = 46,
    kptPTUData = 47,
    kptDeadCodeRep = 48,
    kptContainerRep = 49, // d
    kptHourlySaleRep = 50, // l
    kptVersionInfo = 51, // e
    kptSVersionInfo = 52, // p
    kptOnlineSales = 53, // O
    kptSOnlineSales = 54, // k
    kptOnlineSalesEx0 = 55, // k#00
    kptOnlineSalesEx1 = 56, // k#01
    kptECRID = 57, // P
    kptDayRepEx = 58, // w
    kptLastDayRepEx = 59, // x
    kptDateTermRepEx = 60, // y
    kptNoTermRepEx = 61, // z
    kptPTUEx = 62, // 0
    kptFiscalIDEx = 63, // 1
    kptFlagsEx = 64, // s
    kptFlagsEx2 = 65, // A#00
    kptFlagsEx3 = 66, // A#08
    kptShortcutsEx = 67, // J#00
    kptShortcutsEx1 = 68, // J#01
    kptAlert = 69, // A#01
    kptEURRate = 70, // 2
    kptPLUEx = 71, // I#00
    kptQuantityUnit = 72, // I#01
    kptCashierEx = 73, // D#00
    kptRole = 74, // D#01
    kptRoleEx = 75, // D#02
    kptRebateTable = 76, // G#00
    kptRebateTableEx = 77, // G#01
    kptListsTable = 78, // H#00
    kptListItems = 79, // I#02
    kptMenu = 80, // A#02
    kptNetworkSettings = 81, // A#03
    kptNetworkServices = 82, // A#04
    kptManager = 83, // A#05
    kptManagerSettings = 84, // A#06
    kptMessage = 85, // A#07
    kptOrder = 86, // $#00
    kptOrderNew = 87, // $#01
    kptPaymet = 88, // q#00
    kptSeller = 89, // %#00
    kptPLUEx03 = 90, // I#03
    kptCurrencyChange = 91, // 2#00
    kptCurrencyChanged = 92,
    kptCurrencyDeclaration = 93,
    kptCurrencyChangeEX00 = 94,
    kptCurrencyChangedEX00 = 95,
    kptCurrencyDeclarationEX00 = 96,
    kptECopyByNo = 97, // @#02
    kptECopyByDate = 98, // @#01
    kptECopyByFile = 99, // @#05
    kptDateTermRepEx00 = 100, // y#00
    kptNoTermRepEx00 = 101, // z#00
    kptECopyFromCache = 102, // @#27
    kptCloseCard = 103,
    kptDateTermRepEx01 = 104, // y#01
    kptNoTermRepEx01 = 105, // z#01
    kptCloseCardEX01 = 106,
    kptNIPEx = 107, // N#00
    kptDateTermRepEx02 = 108, // y#02
    kptNoTermRepEx02 = 109, // z#02
    kptFiscalIDEx00 = 110, // 1#00
    kptCloseCardEX02 = 111,
    kptDateTermRepEx03 = 112, // y#03
    kptNoTermRepEx03 = 113, // z#03
    kptDateTermRepEx04 = 114, // y#04
    kptNoTermRepEx04 = 115, // z#04
    kptTaximeters = 116, // N#02
    kptTaxiECRs = 117, // N#03
};
constexpr int R5PacketTypeCount = 118;

// Field selectors of the answer packets, in ordinal order.
enum TR5DBField : int {
    _kbfRecType = 0,
    kbfNo = 1,
    kbfName = 2,
    kbfPrice = 3,
    kbfPTU = 4,
    kbfLinkedCode = 5,
    kbfText = 6,
    kbfValueTableItem = 7,
    kbfPassword = 8,
    kbfCode = 9,
    kbfDept = 10,
    kbfContainer = 11,
    kbfHALO = 12,
    kbfPrecs = 13,
    kbfFlagCO = 14,
    kbfFlagCP = 15,
    kbfFlagAP = 16,
    kbfFlagSP = 17,
    kbfFlagOP = 18,
    kbfStdProcDiscount = 19,
    kbfStdCashDiscount = 20,
    kbfMaxProcDiscount = 21,
    kbfMaxCashDiscount = 22,
    kbfStdProcMarkup = 23,
    kbfStdCashMarkup = 24,
    kbfMaxProcMarkup = 25,
    kbfMaxCashMarkup = 26,
    kbfDate = 27,
    kbfTime = 28,
    kbfCash = 29,
    kbfChecque = 30,
    kbfCreditCard = 31,
    kbfCredit = 32,
    kbfTalon = 33,
    kbfReturn = 34,
    kbfPayIn = 35,
    kbfPayOut = 36,
    kbfPayInE = 37,
    kbfPayOutE = 38,
    kbfSale = 39,
    kbfShare = 40,
    kbfAmount = 41,
    kbfAvePrice = 42,
    kbfType = 43,
    kbfSaleFromBegin = 44,
    kbfSaleFromBeginTotal = 45,
    kbfSaleFromBeginTax = 46,
    kbfTotalSale = 47,
    kbfTotalVAT = 48,
    kbfVAT = 49,
    kbfBillCount = 50,
    kbfLastBill = 51,
    kbfDocCount = 52,
    kbfLastDoc = 53,
    kbfReset = 54,
    kbfTAXRate = 55,
    kbfReturnAmount = 56,
    kbfApplVersion = 57,
    kbfFiscVersion = 58,
    kbfPrnVersion = 59,
    kbfOptions = 60,
    kbfWeightCode = 61,
    kbfWeightType = 62,
    kbfPLUOlding = 63,
    kbfTXSpeed = 64,
    kbfQty = 65,
    kbfXXValue = 66,
    kbfItemCount = 67,
    kbfCashier = 68,
    kbfCashierN = 69,
    kbfECRId = 70,
    kbfMinus = 71,
    kbfPCash = 72,
    kbfPCheq = 73,
    kbfPCard = 74,
    kbfPTal = 75,
    kbfMBack = 76,
    kbfDiscounts = 77,
    kbfMarkups = 78,
    kbfStorno = 79,
    kbfRcpCancels = 80,
    kbfDCardCode = 81,
    kbfDCDiscount = 82,
    kbfPrintoutNo = 83,
    kbfHour = 84,
    kbfRcptCount = 85,
    kbfPLUCount = 86,
    kbfContSale = 87,
    kbfFlags = 88,
    kbfOBufferFree = 89,
    kbfOFirstNo = 90,
    kbfOLastNo = 91,
    kbfFiscalFlag = 92,
    kbfDCIdentPos = 93,
    kbfDCIdentLen = 94,
    kbfDCIdentTmpl = 95,
    kbfDCDatePos = 96,
    kbfDCDateLen = 97,
    kbfDCIndexPos = 98,
    kbfCtrlReset = 99,
    kbfPLURstFlg = 100,
    kbfPLUChgFlg = 101,
    kbfStornoCnt = 102,
    kbfDisPItem = 103,
    kbfDisPRcp = 104,
    kbfDisVPItem = 105,
    kbfDisVPRcp = 106,
    kbfCancRcpV = 107,
    kbfFiscalID = 108,
    kbfCom1 = 109,
    kbfCom2 = 110,
    kbfCom3 = 111,
    kbfCom4 = 112,
    kbfCom5 = 113,
    kbfCom6 = 114,
    kbfCom7 = 115,
    kbfModemSpeed = 116,
    kbfPC2Speed = 117,
    kbfModemInitString = 118,
    kbfModemConnectString = 119,
    kbfPPPOptions = 120,
    kbfPPPUser = 121,
    kbfPPPPasword = 122,
    kbfPPPLoginType = 123,
    kbfPPPDelay = 124,
    kbfModemType = 125,
    kbfPin = 126,
    kbfHostPingIP = 127,
    kbfUserContrast = 128,
    kbfClientContrast = 129,
    kbfAutoOffTime = 130,
    kbfAutoDisableTime = 131,
    kbfBatteryType = 132,
    kbfCommunicationOptions = 133,
    kbfComponentBitsOptions = 134,
    kbfSystemBitsOptions = 135,
    kbfHandlingBitsOptions = 136,
    kbfSaleBitsOptions = 137,
    kbfPrintoutBitsOptions = 138,
    kbfDataBitsOptions = 139,
    kbfDisplayBitsOptions = 140,
    kbfMappingBitsOptions = 141,
    kbfAlertMsg = 142,
    kbfAlertDate = 143,
    kbfMul = 144,
    kbfCorrections = 145,
    kbfAssigment = 146,
    kbfEURO = 147,
    kbfQuantityUnit = 148,
    kbfStockQuantity = 149,
    kbfKeyCode = 150,
    kbfRole = 151,
    kbfRightsGranted = 152,
    kbfRightsDenied = 153,
    kbfCashOpenCount = 154,
    kbfEuroToPLN = 155,
    kbfPLU = 156,
    kbfTransfer = 157,
    kbfEURORest = 158,
    kbfReserved = 159,
    kbfMenuItems = 160,
    kbfCount = 161,
    kbfNoTrimName = 162,
    kbfCashNo = 163,
    kbfIP = 164,
    kbfGateway = 165,
    kbfNetmask = 166,
    kbfDNS = 167,
    kbfServiceType = 168,
    kbfLocalPort = 169,
    kbfRemoteHost = 170,
    kbfRemotePort = 171,
    kbfProtocol = 172,
    kbfFTPServer = 173,
    kbfFTPPath = 174,
    kbfFTPPort = 175,
    kbfFTPLogin = 176,
    kbfFTPPassword = 177,
    kbfFTPOptions = 178,
    kbfFTPConnectionOptions = 179,
    kbfActive = 180,
    kbfFTPStartDate = 181,
    kbfFTPStopDate = 182,
    kbfFTPConnectAfter = 183,
    kbfFTPRetransmissionCount = 184,
    kbfFTPConnectionGap = 185,
    kbfFTPReportOptions = 186,
    kbfFTPExportOptions = 187,
    kbfFTPReportOptionsEx = 188,
    kbfFTPExportOptionsEx = 189,
    kbfFTPReportOptions2 = 190,
    kbfFTPReportOptions3 = 191,
    kbfPaymetsType1 = 192,
    kbfPaymetsIndex1 = 193,
    kbfPaymetsValue1 = 194,
    kbfPaymetsType2 = 195,
    kbfPaymetsIndex2 = 196,
    kbfPaymetsValue2 = 197,
    kbfPaymetsType3 = 198,
    kbfPaymetsIndex3 = 199,
    kbfPaymetsValue3 = 200,
    kbfPaymetsType4 = 201,
    kbfPaymetsIndex4 = 202,
    kbfPaymetsValue4 = 203,
    kbfState = 204,
    kbfReturnSaleCount = 205,
    kbfReturnSale = 206,
    kbfReturnReturn = 207,
    kbfCashValue = 208,
    kbfContainerSale = 209,
    kbfContainerReturn = 210,
    kbfMarkupPerPossitionCount = 211,
    kbfMarkupPerRcpCount = 212,
    kbfMarkupPerPossition = 213,
    kbfMarkupPerRcp = 214,
    kbfDrawerOpenCount = 215,
    kbfStart = 216,
    kbfStop = 217,
    kbfTimeStamp = 218,
    kbfPayment1Type = 219,
    kbfPayment1StartValue = 220,
    kbfPayment1Value = 221,
    kbfPayment1PayIn = 222,
    kbfPayment1PayOut = 223,
    kbfPayment2Type = 224,
    kbfPayment2StartValue = 225,
    kbfPayment2Value = 226,
    kbfPayment2PayIn = 227,
    kbfPayment2PayOut = 228,
    kbfPayment3Type = 229,
    kbfPayment3StartValue = 230,
    kbfPayment3Value = 231,
    kbfPayment3PayIn = 232,
    kbfPayment3PayOut = 233,
    kbfPayment4Type = 234,
    kbfPayment4StartValue = 235,
    kbfPayment4Value = 236,
    kbfPayment4PayIn = 237,
    kbfPayment4PayOut = 238,
    kbfPayment5Type = 239,
    kbfPayment5StartValue = 240,
    kbfPayment5Value = 241,
    kbfPayment5PayIn = 242,
    kbfPayment5PayOut = 243,
    kbfPayment6Type = 244,
    kbfPayment6StartValue = 245,
    kbfPayment6Value = 246,
    kbfPayment6PayIn = 247,
    kbfPayment6PayOut = 248,
    kbfPayment7Type = 249,
    kbfPayment7StartValue = 250,
    kbfPayment7Value = 251,
    kbfPayment7PayIn = 252,
    kbfPayment7PayOut = 253,
    kbfPayment8Type = 254,
    kbfPayment8StartValue = 255,
    kbfPayment8Value = 256,
    kbfPayment8PayIn = 257,
    kbfPayment8PayOut = 258,
    kbfPayment9Type = 259,
    kbfPayment9StartValue = 260,
    kbfPayment9Value = 261,
    kbfPayment9PayIn = 262,
    kbfPayment9PayOut = 263,
    kbfPayment10Type = 264,
    kbfPayment10StartValue = 265,
    kbfPayment10Value = 266,
    kbfPayment10PayIn = 267,
    kbfPayment10PayOut = 268,
    kbfPayment11Type = 269,
    kbfPayment11StartValue = 270,
    kbfPayment11Value = 271,
    kbfPayment11PayIn = 272,
    kbfPayment11PayOut = 273,
    kbfPayment12Type = 274,
    kbfPayment12StartValue = 275,
    kbfPayment12Value = 276,
    kbfPayment12PayIn = 277,
    kbfPayment12PayOut = 278,
    kbfPosCount = 279,
    kbfStartDate = 280,
    kbfEndDate = 281,
    kbfStartDateTime = 282,
    kbfEndDateTime = 283,
    kbfDays = 284,
    kbfHours = 285,
    kbfGroups = 286,
    kbfFreeCount = 287,
    kbfLevelAmount = 288,
    kbfRebatper = 289,
    kbfRebatMax = 290,
    kbfLevelXAmount = 291,
    kbfRabatXPer = 292,
    kbfExecuteDate = 293,
    kbfUniqueNumber = 294,
    kbfResetType = 295,
    kbfData = 296,
    kbfIndex = 297,
    kbfEndSign = 298,
    kbfPTUTotal = 299,
    kbfCreditReceiptCount = 300,
    kbgReturnReceipt = 301,
    kbfNonFiscalCount = 302,
    kbfLastCreditReceiptNo = 303,
    kbfLastReturnReceiptNo = 304,
    kbfCreditReceiptValue = 305,
    kbfReturnReceiptValue = 306,
    kbfLastReceiptDate = 307,
    kbfReceiptValue = 308,
    kbfCurrencyName = 309,
    kbfCRC = 310,
    kbfCardID = 311,
    kbfResetKind = 312,
    kbfSaleAfterReset = 313,
    kbfDateTimeOfFirstSale = 314,
    kbfDateTimeOfLastSale = 315,
    kbfPLUChgCount = 316,
    kbfFirstPrintoutDate = 317,
    kbfLastPrintoutDate = 318,
    kbfFirstPrintout = 319,
    kbfLastPrintout = 320,
    kbfFirstReportDate = 321,
    kbfLastReportDate = 322,
    kbfFirstReport = 323,
    kbfLastReport = 324,
    kbfFlatPTU = 325,
    kbfFlatPTUTotal = 326,
    kbfFlatRateTotal = 327,
    kbfFlatTotal = 328,
    kbfPtuSign = 329,
    kbfFlatPtuSign = 330,
    kbfPtuAttribute = 331,
};
constexpr int R5DBFieldCount = 332;

// The task code a kind is requested with ("y#02"); empty for kinds that are only layouts.
QByteArray R5TaskCode(TR5PacketType type);
// The readable name of a request ("Pobieranie statusu kasy"); empty for kinds this program
// does not request.
QString R5ProcessName(TR5PacketType type);

// Body of the start packet requesting `type` (transfer type 2 with reset). Raises
// velmor::Exception "Nieznany bądź nieobsługiwany typ pakietu" for a kind without a code.
// A subtype goes out as the decimal value of its two characters read as hexadecimal.
QByteArray R5RequestBody(TR5PacketType type, const QByteArray &first, const QByteArray &last, bool reset = false);

// The kind the answer to a request is read as.
TR5PacketType R5ResultPacketsType(TR5PacketType requested);

// Record layouts of the fiscal-memory answers.
enum class TR5RecordLayout { None, A, B, C };
TR5RecordLayout R5RecordLayout(TR5PacketType type);
// The two-digit subtype of a kind's code, -1 without one.
int R5SubType(TR5PacketType type);

// One field of a stored answer packet read under the layout of `type`, converted by the
// field's class (amounts, rates, dates, names; see the .cpp). Layouts B and C first rewrite
// a packet without "#" at its fourth character into the subtype form (inserting "#00"), so
// `packet` may change. Raises EConvertError for a short number that is not one and for an
// impossible YYMMDD date.
QByteArray R5PacketField(QByteArray &packet, TR5PacketType type, TR5DBField field, int item,
                         const TFormatSettings &fs);

// YYMMDD or YYYYMMDD as the system's short date (two-digit years up to 48 are 20xx).
// Raises EConvertError for an impossible date.
QString R5DateToSysDate(const QByteArray &r5Date, const TFormatSettings &fs);
// HHMM as HH, the time separator, MM.
QString R5TimeToSysTime(const QByteArray &r5Time, const TFormatSettings &fs);
// The date-time texts this module writes, read back; nullopt-like invalid on failure.
QString R5DateTimeFormat(const TFormatSettings &fs);

// Maximum payload characters of one e-copy file packet (the count field has six digits).
inline constexpr int R5MaxECopyCount = 999999;

} // namespace velmor
