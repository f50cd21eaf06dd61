#pragma once
// The names of the keys in `config.ini`, one constant each, so a key is spelt once.
// Values keep the spelling their readers expect ("TRUE"/"FALSE", "1"/"0", ...).
#include <QLatin1String>

namespace zel::keys {

// Main window.
inline constexpr QLatin1String kWindows{"windows"};
inline constexpr QLatin1String kHeight{"Height"};
inline constexpr QLatin1String kWidth{"Width"};
inline constexpr QLatin1String kLeft{"Left"};
inline constexpr QLatin1String kTop{"Top"};
inline constexpr QLatin1String kLastBand{"LastBand"};
inline constexpr QLatin1String kLastFreq{"LastFreq"};
inline constexpr QLatin1String kTamanoGrid{"TamanoGrid"};
inline constexpr QLatin1String kAltoGrid{"AltoGrid"};
inline constexpr QLatin1String kLogo{"Logo"};
inline constexpr QLatin1String kEstilo{"estilo"};
inline constexpr QLatin1String kPwr{"PWR"};
inline constexpr QLatin1String kAltoPanel{"AltoPanel"};

// Switches.
inline constexpr QLatin1String kVerQRZ{"VerQRZ"};   // HamQTH look-ups
inline constexpr QLatin1String kVerQRZ2{"VerQRZ2"}; // QRZ look-ups
inline constexpr QLatin1String kVerMyeQSL{"VerMyeQSL"};
inline constexpr QLatin1String kSendeQSL{"SendeQSL"};
inline constexpr QLatin1String kPonerMyeQSL{"PonerMyeQSL"};
inline constexpr QLatin1String kEnviarCluster{"EnviarCluster"};
inline constexpr QLatin1String kQSOExterno{"QSOExterno"};
inline constexpr QLatin1String kMantener{"Mantener"};
inline constexpr QLatin1String kComentario{"Comentario"};

// Station.
inline constexpr QLatin1String kCallsign{"Callsign"};
inline constexpr QLatin1String kName{"Name"};
inline constexpr QLatin1String kAddress{"Address"};
inline constexpr QLatin1String kZip{"ZIP"};
inline constexpr QLatin1String kState{"State"};
inline constexpr QLatin1String kCountry{"Country"};
inline constexpr QLatin1String kLocator{"Locator"};
inline constexpr QLatin1String kEmail{"Email"};
inline constexpr QLatin1String kWeb{"Web"};
inline constexpr QLatin1String kTransceptor{"Transceptor"};
inline constexpr QLatin1String kAntena{"Antena"};
inline constexpr QLatin1String kMicrofono{"Microfono"};
inline constexpr QLatin1String kLatitud{"Latitud"};
inline constexpr QLatin1String kLongitud{"Longitud"};

// Radio and digital modes.
inline constexpr QLatin1String kPskrMap{"pskrmap"};
inline constexpr QLatin1String kPskrHost{"PskrHost"}; // collector; empty: the public one
inline constexpr QLatin1String kPskrPort{"PskrPort"};
inline constexpr QLatin1String kTransceiver{"Transceiver"};
inline constexpr QLatin1String kComport{"Comport"};
inline constexpr QLatin1String kPortBool{"PortBool"};
inline constexpr QLatin1String kCatLeft{"CatLeft"};
inline constexpr QLatin1String kCatTop{"CatTop"};
inline constexpr QLatin1String kDigiHeight{"DigiHeight"};
inline constexpr QLatin1String kDigiWidth{"DigiWidth"};
inline constexpr QLatin1String kDigiLeft{"DigiLeft"};
inline constexpr QLatin1String kDigiTop{"DigiTop"};
inline constexpr QLatin1String kPttPortName{"PttPortName"};
inline constexpr QLatin1String kCatRigModel{"CatRigModel"};
inline constexpr QLatin1String kCatRigPath{"CatRigPath"};
inline constexpr QLatin1String kCatRigSpeed{"CatRigSpeed"};

// Online services.
inline constexpr QLatin1String kZELUser{"ZELUser"};
inline constexpr QLatin1String kZELPass{"ZELPass"};
inline constexpr QLatin1String keQSLUser{"eQSLUser"};
inline constexpr QLatin1String keQSLPass{"eQSLPass"};
inline constexpr QLatin1String keQSLComment{"eQSLComment"};
inline constexpr QLatin1String kDXClusterUser{"DXClusterUser"};
inline constexpr QLatin1String kDXClusterPass{"DXClusterPass"};
inline constexpr QLatin1String kDXClusterServer{"DXClusterServer"};
inline constexpr QLatin1String kSpotLeft{"SpotLeft"};
inline constexpr QLatin1String kSpotTop{"SpotTop"};
inline constexpr QLatin1String keQSLUrl{"eQSLUrl"};
inline constexpr QLatin1String kHamQTHUser{"HamQTHUser"};
inline constexpr QLatin1String kHamQTHPass{"HamQTHPass"};
inline constexpr QLatin1String kQRZUser{"QRZUser"};
inline constexpr QLatin1String kQRZPass{"QRZPass"};
inline constexpr QLatin1String kHamQTHUrl{"HamQTHUrl"};
inline constexpr QLatin1String kQRZUrl{"QRZUrl"};
inline constexpr QLatin1String kQRZWebUrl{"QRZWebUrl"};
inline constexpr QLatin1String kHamQTHWebUrl{"HamQTHWebUrl"};
inline constexpr QLatin1String kMyeQSLUrl{"MyeQSLUrl"};
inline constexpr QLatin1String kZELServerUrl{"ZELServerUrl"};
inline constexpr QLatin1String kCallbookPauseMs{"CallbookPauseMs"};
inline constexpr QLatin1String kZELFtpUrl{"ZELFtpUrl"};
inline constexpr QLatin1String kZELFtpUser{"ZELFtpUser"};
inline constexpr QLatin1String kZELFtpPass{"ZELFtpPass"};
// The program's web page the e-mailed QSL names; empty: the program is named without a link.
inline constexpr QLatin1String kProductPageUrl{"ProductPageUrl"};
// Trusted certificates for every TLS connection, when not the system's own.
inline constexpr QLatin1String kCAFile{"CAFile"};

// Mail server.
inline constexpr QLatin1String kSMTP{"SMTP"};
inline constexpr QLatin1String kPuertoSMTP{"PuertoSMTP"};
inline constexpr QLatin1String kCorreoSMTP{"CorreoSMTP"};
inline constexpr QLatin1String kPasswordSMTP{"PasswordSMTP"};
inline constexpr QLatin1String kRecibirCopiaSMTP{"RecibirCopiaSMTP"};

// Log sharing and the log transfer.
inline constexpr QLatin1String kSharingTcpPort{"SharingTcpPort"};
inline constexpr QLatin1String kSharingBindAddress{"SharingBindAddress"};
inline constexpr QLatin1String kLogTransferPort{"LogTransferPort"};

} // namespace zel::keys
