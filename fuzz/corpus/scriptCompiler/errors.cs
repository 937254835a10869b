%a = ;
/* open