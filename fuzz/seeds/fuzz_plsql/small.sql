n number := 1;
begin
  if n > 0 then
    for i in 1 .. 3 loop
      dbms_output.put_line(i || (select 1 from dual));
    end loop;
  end if;
exception when others then raise;
end;
