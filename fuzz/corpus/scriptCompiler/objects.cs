new ScriptObject(Obj : Parent, 3) { field = 4; list[1] = "a\c0\x41"; new SimSet() { }; };
datablock Data(D) { datablock = 1; };
%o.list = { 1, 2 };
