# The level textures, by name: texgen writes each as NAME.png. Shared by cmake/Textures.cmake and the
# texture tests, so the build and the tests agree on what exists.
set(GW_TEXTURE_NAMES
  concrete panel floor hazard metal
)
