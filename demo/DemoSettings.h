// The demonstration program's settings and texts, in one place: the picture generator writes
// the form-file texts from here and the handlers read the rest. Addresses are in the reserved
// .example domain, so an order action never reaches a real shop.
#pragma once

namespace nyx::demo {

inline constexpr const char* kWebShopAddress = "https://shop.nyxlumeo.example/order";
inline constexpr const char* kMakerName = "Lumeo Works";
inline constexpr const char* kMakerSite = "https://www.nyxlumeo.example";
inline constexpr const char* kCreditedAuthor = "Ilse Marrow";
inline constexpr const char* kProductName = "Nyx Lumeo 2.0 Pro";
inline constexpr const char* kProductPrice = "US$ 129";

// The main form's caption and the About form's texts.
inline constexpr const char* kMainCaption = "Nyx Lumeo 1.0 Demo";
inline constexpr const char* kAboutCaption = "About Nyx Lumeo";
inline constexpr const char* kAboutTitle = "Nyx Lumeo 2.0";
inline constexpr const char* kAboutCredit = "Contains licensed code by ";
inline constexpr const char* kAboutLicence = "The licence agreement sets the terms of distribution and use.";
inline constexpr const char* kAboutInvitation = "Visit our web site for the latest versions:";

// The splash sentence beside the picture (frmSplash.Label2).
inline constexpr const char* kSplashText =
    "Nyx Lumeo is a set of components for splash screens and for form and image transition effects: "
    "58 effects, shaped forms and a designer to preview them.";

// The Pricing form: the sales text, then the seven lines of what the product includes.
inline constexpr const char* kPriceText =
    "Order Nyx Lumeo securely over the internet and pay by credit card.\r\n\r\nThe full product "
    "includes:";
inline constexpr const char* kPriceIncludes[7] = {
    "All components of the effects pack",
    "Support for C++20 toolchains on Linux",
    "Reference and help files",
    "Support by e-mail and forum",
    "Sample projects",
    "Full source code",
    "Free updates within version 2",
};

}  // namespace nyx::demo
