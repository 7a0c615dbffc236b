insert into t values ('café');
select q'€;€' x from dual;
begin
  null; -- 😀
end;
/
　prompt é
select 1 from dual
