lineother
third//--- OBJECT WRITE BEGIN ---
//--- OBJECT WRITE BEGIN ---
no end