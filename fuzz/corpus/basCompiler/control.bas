function f(%x)
  if %x then return 1 else return 2 end
end
%i = 0 while %i < 3 begin %i++ end
for %j = 0, %j < 2, %j++ do echo(%j); end
