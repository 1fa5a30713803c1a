# The outside web pages the main menu opens. A packager sets these at configure time, for example
#   cmake -S . -B build -DGW_LINK_DISCORD=https://example.org/community
# Only http and https addresses are opened; anything else is refused at run time with a log line.
set(GW_LINK_TWITTER "https://vantrelgames.com/news" CACHE STRING "The makers' news page")
set(GW_LINK_TWITTER_DEV "https://vantrelgames.com/developer" CACHE STRING "The game developer's page")
set(GW_LINK_DISCORD "https://vantrelgames.com/community" CACHE STRING "Invitation to the makers' community server")
set(GW_LINK_PRIVACY "https://vantrelgames.com/privacy" CACHE STRING "Privacy policy page")
set(GW_LINK_OTHER_GAMES "https://play.google.com/store/apps/developer?id=VantrelGames" CACHE STRING
    "The makers' developer page in the app store")
# The app's own store page is this followed by the app identifier.
set(GW_LINK_STORE_DETAILS "https://play.google.com/store/apps/details?id=" CACHE STRING
    "App store details-page address, to which the app identifier is appended")
