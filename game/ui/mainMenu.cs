// The main menu's screen and keys: a letter for each button.
exec("./mainMenu.gui");
addScreen("MainMenu", MainMenuGui, "Main menu");
screenKey("MainMenu", "p", "showPlay();", "play: the world, driving the mover");
screenKey("MainMenu", "h", "showScreen(Host);", "host a game other copies join");
screenKey("MainMenu", "j", "showScreen(Join);", "join a game: the server list");
screenKey("MainMenu", "o", "showOptions();", "options");
screenKey("MainMenu", "g", "showScreen(Gallery);", "the controls gallery");
screenKey("MainMenu", "F1", "showHelp();", "help");
screenKey("MainMenu", "q", "quit();", "quit");
