# The game's models, by name: modelgen writes each as NAME.glb. Shared by cmake/Models.cmake and the
# model tests, so the build and the tests agree on what exists.
set(GW_MODEL_NAMES
  Gun0 Gun1 Gun2 Gun3 Gun4 Gun5 Gun6 Gun7 Gun8 Gun9
  Cube DoorFrame DoorLeaf DoorShutter SwitchBase SwitchPlate ExitGate
  EnergyShooter EnergyReceiver Platform Bridge DispenserHood
  MenuFigure MenuPortalRim
)
