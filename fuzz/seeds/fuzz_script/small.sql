select * from t where a = :a and b = &m;
create or replace procedure p is begin null; end;
/
-- c
update t set x = q'[;]' where y = :"Y";
